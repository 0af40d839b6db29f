// The console seam on POSIX systems: stdio for text, /dev/tty with termios
// for prompts, SIGINT for the stop key.
#include "cli/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kelvaros::cli {
namespace {

RunningFlag* g_running = nullptr;

void OnInterrupt(int) {
  // Lock-free atomic store: safe in a signal handler. SA_RESETHAND has
  // already put the default action back for a second press.
  if (g_running != nullptr) g_running->store(0);
}

bool Stopped() { return g_running != nullptr && g_running->load() == 0; }

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads one line from fd. A signal (the stop key) interrupts the read, as
// the handler is installed without SA_RESTART.
bool ReadLineFrom(int fd, std::string* line) {
  line->clear();
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) return false;  // EINTR included: the stop key gives up
    if (n == 0) return !line->empty();
    if (c == '\n') break;
    line->push_back(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

int OpenTerminal() {
  if (!HasTerminal()) return -1;
  return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

bool Ask(const std::string& prompt, std::string* answer, bool secret) {
  answer->clear();
  int fd = OpenTerminal();
  if (fd < 0) return false;
  bool ok = true;
  termios saved{};
  bool echo_off = false;
  if (secret) {
    // Echo goes off before the prompt shows, so that nothing typed after
    // it is echoed or discarded; what was typed before it is discarded.
    ok = tcgetattr(fd, &saved) == 0;
    if (ok) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
      echo_off = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
      ok = echo_off;
    }
  }
  if (ok) ok = WriteAll(fd, prompt);
  if (ok) ok = ReadLineFrom(fd, answer) && !Stopped();
  if (echo_off) {
    tcsetattr(fd, TCSAFLUSH, &saved);
    WriteAll(fd, "\n");  // the user's Enter was not echoed
  }
  if (!ok) {
    if (!secret) WriteAll(fd, "\n");
    answer->clear();
  }
  close(fd);
  return ok;
}

}  // namespace

void PrepareConsole() {}

void Write(Stream stream, const std::string& utf8) {
  fflush(stream == Stream::kOut ? stdout : stderr);
  WriteAll(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO, utf8);
}

bool HasTerminal() { return isatty(STDIN_FILENO) == 1; }

bool ErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool AskLine(const std::string& prompt, std::string* line) {
  return Ask(prompt, line, false);
}

bool AskSecret(const std::string& prompt, std::string* secret) {
  return Ask(prompt, secret, true);
}

void InstallStopHandler(RunningFlag* running) {
  g_running = running;
  struct sigaction current {};
  // A program started with the interrupt ignored (a background job of a
  // script) keeps it ignored.
  if (sigaction(SIGINT, nullptr, &current) == 0 &&
      current.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a waiting prompt returns
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace kelvaros::cli
