// An ordered pipeline: the calling thread produces numbered units (reads),
// a writer thread consumes them in the same order (writes), and in between
// they are transformed (checksums, ciphers, compression), so that reading,
// transforming and writing all overlap. A heavy transform (expanding,
// compressing, deciphering) runs on worker threads; a light one (a
// checksum, the simple cipher) is done by the producer, which is cheaper
// than handing each unit to another core. With one thread the calling
// thread produces, transforms and consumes each unit in turn: the
// one-thread path, which gives the same results.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaros {

// Threads a run uses by default: the machine's cores.
unsigned DefaultThreads();

template <class Unit>
class OrderedPipeline {
 public:
  // threads: the run's threads (1: the one-thread path); heavy: whether
  // the transform is worth workers of its own (then `threads` of them).
  // Units in flight, each allocated once by `make`: 1 on the one-thread
  // path, else the workers + 2 (3 with no worker).
  OrderedPipeline(unsigned threads, bool heavy, const std::function<void(Unit&)>& make)
      : threaded_(threads > 1),
        workers_(threads > 1 && heavy ? threads : 0),
        units_(threads > 1 ? std::max(workers_, 1u) + 2 : 1) {
    for (Unit& unit : units_) make(unit);
  }

  // Consumes every unit produced so far, in order, before it returns; false
  // when consuming has stopped. For a producer that is about to wait on the
  // user (a prompt for the next disk): what was read is written first.
  using Drain = std::function<bool()>;

  // produce: fills a unit; false when there is none (the end, or a failure
  // the caller has recorded); it may call drain. transform: runs on a
  // worker, or right after produce for a light transform. consume: takes
  // the units in order on the writer thread (on the one-thread path, the
  // calling thread); false stops the run (units already produced are
  // transformed and dropped, and produce is not called again). Returns when
  // every thread it started has ended.
  void Run(const std::function<bool(Unit&, const Drain&)>& produce,
           const std::function<void(Unit&)>& transform, const std::function<bool(Unit&)>& consume) {
    if (threaded_) {
      RunThreaded(produce, transform, consume);
      return;
    }
    Unit& unit = units_[0];
    bool going = true;
    const Drain nothing_in_flight = [&going] { return going; };
    while (produce(unit, nothing_in_flight)) {
      transform(unit);
      if (!consume(unit)) {
        going = false;
        break;
      }
    }
  }

 private:
  enum class State { kFree, kBusy, kDone };

  // Produces on the calling thread, transforms on the workers (or on the
  // calling thread when there is none) and consumes on the writer.
  void RunThreaded(const std::function<bool(Unit&, const Drain&)>& produce,
                   const std::function<void(Unit&)>& transform,
                   const std::function<bool(Unit&)>& consume) {
    std::vector<State> state(units_.size(), State::kFree);
    std::deque<size_t> queue;  // produced, waiting for a worker
    std::deque<size_t> order;  // produced, in order, waiting for the writer
    uint64_t produced = 0;
    uint64_t consumed = 0;  // taken by the writer and done with
    bool closing = false;
    bool consuming = true;
    Signal work;   // a unit queued, or closing
    Signal done;   // a unit transformed, or closing
    Signal freed;  // a unit consumed
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers_; ++i) {
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
          work.Await(lock, [&] { return closing || !queue.empty(); });
          if (queue.empty()) return;
          size_t at = queue.front();
          queue.pop_front();
          lock.unlock();
          transform(units_[at]);
          lock.lock();
          state[at] = State::kDone;
          done.Raise();
        }
      });
    }
    threads.emplace_back([&] {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        done.Await(lock,
                   [&] { return order.empty() ? closing : state[order.front()] == State::kDone; });
        if (order.empty()) return;
        size_t at = order.front();
        order.pop_front();
        bool go_on = consuming;
        lock.unlock();
        go_on = go_on && consume(units_[at]);
        lock.lock();
        state[at] = State::kFree;
        ++consumed;
        if (!go_on) consuming = false;
        freed.Raise();
      }
    });
    // Called by produce on this thread, with the lock not held.
    const Drain drain = [&]() {
      std::unique_lock<std::mutex> lock(mutex);
      freed.Await(lock, [&] { return consumed == produced; });
      return consuming;
    };
    size_t free_at = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      size_t at = units_.size();
      freed.Await(lock, [&] {
        if (!consuming) return true;
        for (size_t k = 0; k < units_.size(); ++k) {
          size_t i = (free_at + k) % units_.size();
          if (state[i] == State::kFree) {
            at = i;
            return true;
          }
        }
        return false;
      });
      if (!consuming) break;
      state[at] = State::kBusy;
      lock.unlock();
      bool made = produce(units_[at], drain);
      if (made && workers_ == 0) transform(units_[at]);
      lock.lock();
      if (!made) {
        state[at] = State::kFree;
        break;
      }
      free_at = (at + 1) % units_.size();
      ++produced;
      order.push_back(at);
      if (workers_ == 0) {
        state[at] = State::kDone;
        done.Raise();
      } else {
        queue.push_back(at);
        work.Raise();
      }
    }
    closing = true;
    work.Raise();
    done.Raise();
    lock.unlock();
    for (std::thread& t : threads) t.join();
  }

  // A condition variable whose waiters first watch a change counter for a
  // short while: with the data in the cache a unit comes every few hundred
  // microseconds, and putting a thread to sleep and waking it on another
  // core costs about as much as transforming a small unit. Raise and Await
  // are called with the pipeline's lock held.
  class Signal {
   public:
    void Raise() {
      changes_.fetch_add(1, std::memory_order_release);
      cv_.notify_all();
    }
    template <class Ready>
    void Await(std::unique_lock<std::mutex>& lock, Ready ready) {
      if (ready()) return;
      const uint32_t seen = changes_.load(std::memory_order_relaxed);
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kSpin;
      for (unsigned i = 1; changes_.load(std::memory_order_acquire) == seen; ++i) {
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
        std::this_thread::yield();
      }
      lock.lock();
      cv_.wait(lock, ready);
    }

   private:
    static constexpr std::chrono::microseconds kSpin{200};
    std::atomic<uint32_t> changes_{0};
    std::condition_variable cv_;
  };

  bool threaded_;
  unsigned workers_;
  std::vector<Unit> units_;
};

}  // namespace kelvaros
