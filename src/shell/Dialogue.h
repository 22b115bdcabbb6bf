#pragma once
// The dialogue: every character the program shows, writes or reads passes
// through here. Results go to the current output (normally the session
// report), prompts and echo to the terminal only.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Console.h"
#include "shell/FileNaming.h"

namespace tirm {

inline constexpr char EOL = 12;  // end of a line, for keys and files alike
inline constexpr uint32_t Unbounded = 65535;
inline constexpr uint32_t NoNode = 4294770690u;  // 65535 * 65534
inline constexpr uint32_t Infinite32 = 4294967295u;

// Node and net names: exactly 16 characters, blank padded.
using Name = std::array<char, 16>;
Name MakeName(std::string_view text);       // cut or padded with blanks
std::string NameText(const Name& name);     // the 16 characters
std::string TrimmedName(const Name& name);  // without trailing blanks

char UpperLetter(char c);
std::string JoinText(std::string_view a, std::string_view b);  // cut at 80
bool SameTextNoCase(std::string_view a, std::string_view b);

// Thrown to end the program after a fatal "HALT by ..." (files are closed
// first) or at the end of the console's input; the session returns status.
struct SessionEnd {
  int status;
};

// A text file with the reading rules of the program: carriage return + line
// feed, a lone line feed and a lone carriage return are delivered as EOL, the
// end of the file as 0.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { Close(); }

  bool OpenRead(const std::filesystem::path& path);
  bool Create(const std::filesystem::path& path);
  bool Append(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool Flush();
  // One character with the EOL and end-of-file rules; the file's last
  // character itself is delivered as 0.
  char ReadChar();
  // True once the file has been read to its end (or is not open for reading).
  bool AtEnd() const { return atEnd_; }
  bool Failed() const { return failed_; }
  // Skips to the start of the next line.
  void ReadLine();
  // Reads up to count characters with ReadChar; returns the number read.
  std::size_t ReadBlock(char* buffer, std::size_t count);
  bool Write(std::string_view bytes);

 private:
  int NextByte();

  std::FILE* file_ = nullptr;
  bool reading_ = false;
  bool atEnd_ = true;
  bool failed_ = false;
};

class Dialogue {
 public:
  Dialogue(Console& console, std::filesystem::path workDir);

  Console& console() { return console_; }
  const std::filesystem::path& WorkDir() const { return workDir_; }
  std::filesystem::path PathOf(std::string_view fileName) const;

  // --- terminal only (nothing is written while the terminal is disabled)
  void EnableTerminal(bool on) { terminalEnabled_ = on; }
  void TermChar(char c);
  void TermText(std::string_view text, bool endLine = false);
  void TermLn();
  void TermNumber(uint32_t value, uint32_t width);

  // --- current output
  void OutChar(char c);
  void OutText(std::string_view text);
  void OutLn();
  void OutNumber(uint32_t value, uint32_t width);
  void OutNumberFit(uint32_t value, uint32_t width);
  void OutNumberMarked(uint32_t value, uint32_t width, char mark);
  void OutSigned(int32_t value, uint32_t width);
  static uint32_t NumberWidth(uint32_t value);
  void BothText(std::string_view text, bool endLine);

  // --- input
  unsigned char ReadKey();
  char ReadChar();
  char ReadNumChar();
  // Unsigned decimal number; ok false when no number was given.
  struct Number {
    uint32_t value = 0;
    char terminator = 0;
    bool ok = false;
  };
  Number ReadNumber();
  // The number reading of ReadNumber over any source of characters; restart
  // is called when '?' or backspace takes the number back.
  template <class Next, class Restart>
  static Number ParseNumber(Next next, Restart restart);
  void UnreadChar() { charPushedBack_ = true; }
  bool AtLineEnd() const { return lastChar_ == EOL || lastChar_ == 0; }
  char LastChar() const { return lastChar_; }
  void SkipLine();
  void ReadName(Name& name);
  void WriteName(const Name& name, bool toTerminal);
  bool AskYesNo(std::string_view question);
  char PressAKey();
  bool UserInterrupt();

  // --- progress counter (terminal only)
  void CounterClear();
  void CounterSet(uint64_t value);
  void CounterShow();
  void CounterTick(bool show);
  void CounterOut();

  // --- dialogue state
  bool OutputIsTerminal() const { return outputIsTerminal_; }
  bool SessionIsOutput() const { return sessionIsOutput_; }
  bool InputIsTerminal() const { return inputIsTerminal_; }
  bool PagingOn() const { return pagingOn_; }
  void SetPaging(bool on) { pagingOn_ = on; }
  uint32_t LineCounter() const { return lineCounter_; }
  // Switches the current output to the terminal (true) or back to the open
  // output file (false) without closing anything; returns the old setting.
  // Used for showing a result display on the terminal only.
  bool RedirectToTerminal(bool toTerminal);
  uint32_t LineLength() const { return lineLength_; }
  void SetLineLength(uint32_t length) { lineLength_ = length; }
  bool LastFileOk() const { return lastFileOk_; }
  bool BatchMode() const { return commands_.BatchMode(); }
  // Suspends or restores batch mode without touching the recorded keys.
  void SetBatchMode(bool on) { commands_.SetBatchMode(on); }
  CommandBuffer& Commands() { return commands_; }

  // --- file naming (FileNaming.cpp)
  FileNamingState& Naming() { return naming_; }
  const std::string& InputName() const { return naming_.inputName; }
  const std::string& OutputName() const { return naming_.outputName; }
  // Opens an input file, an output file or both of the category code (plus
  // AskNot for the default name without asking). Returns InputFileOpen |
  // OutputFileOpen for what is open as a file.
  uint32_t OpenCategoryFile(bool wantInput, bool wantOutput, uint32_t code);
  void CloseFiles(bool input, bool output);
  // The file-name dialogue; given is false when the user chose the terminal.
  std::string AskFileName(bool isInput, uint32_t category, bool ask, bool& given);
  // Writes "files:" and the matching names of the working directory.
  void ListFiles(std::string_view pattern);
  static std::string ChangeExtension(std::string_view name, std::string_view extension);
  bool FileExists(std::string_view name) const;
  bool FileErase(std::string_view name);
  uint64_t FileSize(std::string_view name) const;

  // Ends the program after a fatal storage exhaustion: the message on the
  // terminal, files closed, then SessionEnd.
  [[noreturn]] void Halt(std::string_view message);
  // Closes every open file without reopening the session report (fatal ends).
  void CloseAll();

 private:
  void PageLine();
  void WriteOut(std::string_view bytes);
  unsigned char ConsoleKey();
  std::string FileNameEditing(unsigned char first, const std::string& shownDefault,
                              bool& endedWithBang);
  void CompleteExtension(std::string& name, const std::string& shownDefault);
  char NextChar(bool forNumber);
  // True when the name leads to the session report file.
  bool IsSessionReport(std::string_view name) const;
  bool OpenOutputLoop(uint32_t category, bool ask);
  void OpenInputLoop(uint32_t category, bool ask);

  Console& console_;
  std::filesystem::path workDir_;
  bool terminalEnabled_ = false;
  bool outputIsTerminal_ = true;
  bool sessionIsOutput_ = false;
  bool inputIsTerminal_ = true;
  bool pagingOn_ = false;
  uint32_t lineCounter_ = 0;
  char lastChar_ = 0;
  bool charPushedBack_ = false;
  uint32_t lineLength_ = 80;
  std::array<char, 12> counter_{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  bool lastFileOk_ = true;
  TextFile input_;
  TextFile output_;
  CommandBuffer commands_;
  FileNamingState naming_;
};

template <class Next, class Restart>
Dialogue::Number Dialogue::ParseNumber(Next next, Restart restart) {
  for (;;) {
    Number n;
    unsigned char c = static_cast<unsigned char>(next());
    while (c <= 32) {
      if (c == 0 || c == static_cast<unsigned char>(EOL)) {
        n.terminator = static_cast<char>(c);
        return n;
      }
      c = static_cast<unsigned char>(next());
    }
    if (c == '+') c = static_cast<unsigned char>(next());
    if (c < '0' || c > '9') {
      n.terminator = static_cast<char>(c);
      return n;
    }
    // A number too large for 32 bits stays at the largest value, which every
    // caller's range check refuses.
    while (c >= '0' && c <= '9') {
      uint32_t digit = static_cast<uint32_t>(c - '0');
      constexpr uint32_t Largest = 4294967295u;
      n.value = n.value > (Largest - digit) / 10u ? Largest : n.value * 10u + digit;
      c = static_cast<unsigned char>(next());
    }
    if (c == '?' || c == 8) {
      restart();
      continue;
    }
    n.ok = true;
    n.terminator = static_cast<char>(c);
    return n;
  }
}

}  // namespace tirm
