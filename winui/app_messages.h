// The window programs' own window messages (WM_APP + n): one list for the
// window program and the joiner program, so that no two share a number.
// Each message names the type of the one value it carries (void: none), so
// that the sender (Send, Post) and the handler (Dialog::On) agree on it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <type_traits>

namespace kelvaros {
enum class SelfJoinCheck;  // core/join/self_join.h
}  // namespace kelvaros

namespace kelvaros::winui {

template <typename Value>
struct AppMessage {
  using Type = Value;
  UINT id;
};

namespace messages {

// To a Split or Join page, posted by its worker as it ends: the run's
// number, so that a late message is not taken for the end of a later run.
inline constexpr AppMessage<uintptr_t> kWorkerEnded{WM_APP + 1};
// To any dialog, sent from another thread: a function to run on the
// dialog's own thread (Dialog::RunOnWindowThread).
inline constexpr AppMessage<const std::function<void()>*> kRunOnWindowThread{WM_APP + 2};
// To the Join page, posted at start-up under /v: show the set's
// information once the main window shows, so that a box has it behind.
inline constexpr AppMessage<void> kShowInformation{WM_APP + 3};
// To the joiner program's window, sent by the join thread: the data are
// all written, with the checksum's verdict; or the join was given up.
inline constexpr AppMessage<SelfJoinCheck> kJoinDone{WM_APP + 4};
inline constexpr AppMessage<void> kJoinAbandoned{WM_APP + 5};

}  // namespace messages

// A message's value as it travels in wParam, and back.
template <typename Value>
WPARAM ToWParam(Value value) {
  static_assert(sizeof(Value) <= sizeof(WPARAM), "a message's value fits in wParam");
  if constexpr (std::is_pointer_v<Value>) {
    return reinterpret_cast<WPARAM>(value);
  } else {
    return static_cast<WPARAM>(value);
  }
}
template <typename Value>
Value FromWParam(WPARAM wparam) {
  if constexpr (std::is_pointer_v<Value>) {
    return reinterpret_cast<Value>(wparam);
  } else {
    return static_cast<Value>(wparam);
  }
}

// Sends (waits until handled) or posts one of these messages to a window.
template <typename Value>
void Send(HWND window, AppMessage<Value> message, typename AppMessage<Value>::Type value) {
  SendMessageW(window, message.id, ToWParam(value), 0);
}
inline void Send(HWND window, AppMessage<void> message) { SendMessageW(window, message.id, 0, 0); }
template <typename Value>
bool Post(HWND window, AppMessage<Value> message, typename AppMessage<Value>::Type value) {
  return PostMessageW(window, message.id, ToWParam(value), 0) != FALSE;
}
inline bool Post(HWND window, AppMessage<void> message) {
  return PostMessageW(window, message.id, 0, 0) != FALSE;
}

}  // namespace kelvaros::winui
