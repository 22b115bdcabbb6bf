// The consoles: the terminal in raw mode, the stream of a pipe or file, and
// the script of a test.
#include "shell/Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace tirm {

unsigned char ScriptConsole::ReadKey() {
  if (next_ >= keys_.size()) throw EndOfInput{};
  return static_cast<unsigned char>(keys_[next_++]);
}

namespace {

// Standard output, written through stdio and flushed before every key read.
void WriteStdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void ReportEndOfInput(bool& reported) {
  if (!reported) {
    std::fflush(stdout);
    std::fputs("end of input\n", stderr);
    reported = true;
  }
  throw EndOfInput{};
}

// The terminal settings to restore. A signal handler can reach nothing else,
// so this one record lives at namespace scope; it is written once, before the
// handlers are installed, and only read afterwards.
struct SavedTerminal {
  termios settings{};
  volatile std::sig_atomic_t saved = 0;
};
SavedTerminal savedTerminal;

void RestoreTerminal() {
  if (savedTerminal.saved) tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal.settings);
}

extern "C" void RestoreAndReraise(int signal) {
  RestoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

bool ByteWaiting(int timeoutMs) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, timeoutMs) > 0;
}

// The terminal: raw mode without echo, restored on destruction and on the
// signals that end the program.
class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    if (tcgetattr(STDIN_FILENO, &savedTerminal.settings) != 0) return;
    savedTerminal.saved = 1;
    std::signal(SIGINT, RestoreAndReraise);
    std::signal(SIGTERM, RestoreAndReraise);
    std::signal(SIGHUP, RestoreAndReraise);
    std::signal(SIGQUIT, RestoreAndReraise);
    termios raw = savedTerminal.settings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  }
  ~TerminalConsole() override {
    std::fflush(stdout);
    RestoreTerminal();
  }
  void Write(std::string_view bytes) override { WriteStdout(bytes); }
  void Flush() override { std::fflush(stdout); }
  unsigned char ReadKey() override {
    for (;;) {
      unsigned char c = RawByte();
      if (c != 27 || !ByteWaiting(30)) return c;
      SkipEscapeSequence();
    }
  }
  bool KeyWaiting() override { return ByteWaiting(0); }

 private:
  unsigned char RawByte() {
    Flush();
    unsigned char c = 0;
    if (read(STDIN_FILENO, &c, 1) != 1) ReportEndOfInput(reported_);
    return c;
  }
  // Extended keys arrive as escape sequences; they are ignored.
  void SkipEscapeSequence() {
    unsigned char c = RawByte();
    if (c != '[' && c != 'O') return;
    while (ByteWaiting(30)) {
      c = RawByte();
      if (c >= 0x40 && c <= 0x7E) return;
    }
  }
  bool reported_ = false;
};

// The bytes of a pipe or file: a line feed is the Enter key (a carriage
// return followed by a line feed counts once), no key is ever waiting, and
// the end of the stream ends the session.
class StreamConsole : public Console {
 public:
  void Write(std::string_view bytes) override { WriteStdout(bytes); }
  void Flush() override { std::fflush(stdout); }
  unsigned char ReadKey() override {
    Flush();
    for (;;) {
      int c = std::fgetc(stdin);
      if (c == EOF) ReportEndOfInput(reported_);
      bool afterReturn = lastWasReturn_;
      lastWasReturn_ = c == '\r';
      if (c == '\n' && afterReturn) continue;
      return static_cast<unsigned char>(c);
    }
  }
  bool KeyWaiting() override { return false; }

 private:
  bool lastWasReturn_ = false;
  bool reported_ = false;
};

}  // namespace

std::unique_ptr<Console> MakeProcessConsole() {
  if (isatty(STDIN_FILENO)) return std::make_unique<TerminalConsole>();
  return std::make_unique<StreamConsole>();
}

}  // namespace tirm
