#pragma once
// The console: write bytes, read one key (blocking, no echo), "is a key waiting".

#include <memory>
#include <string>
#include <string_view>

namespace tirm {

// Thrown by a console whose input has ended; the session closes its files and
// ends with status 1.
struct EndOfInput {};

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Makes the written bytes visible; called before every key read.
  virtual void Flush() = 0;
  // Next key without echo; a carriage return or line feed arrives as the byte
  // it is (the dialogue translates it). Throws EndOfInput at the end.
  virtual unsigned char ReadKey() = 0;
  virtual bool KeyWaiting() = 0;
};

// Keys from a string, terminal output captured: for in-process tests.
class ScriptConsole : public Console {
 public:
  explicit ScriptConsole(std::string keys) : keys_(std::move(keys)) {}
  void Write(std::string_view bytes) override { output_.append(bytes); }
  void Flush() override {}
  unsigned char ReadKey() override;
  bool KeyWaiting() override { return false; }
  const std::string& Output() const { return output_; }
  void AddKeys(std::string_view keys) { keys_.append(keys); }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  std::string output_;
};

// The console of the process: the terminal in raw mode when standard input is
// a TTY, otherwise the stream of standard input.
std::unique_ptr<Console> MakeProcessConsole();

}  // namespace tirm
