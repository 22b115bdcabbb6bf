// The dialogue's terminal, current output, input and progress counter, and
// the text file primitives.
#include "shell/Dialogue.h"

#include <algorithm>
#include <cstdlib>

namespace tirm {

namespace {

constexpr std::size_t TextLimit = 80;
constexpr char Backspace = 8;

// A text ends at its first NUL or after 80 characters.
std::string_view TextOf(std::string_view text) {
  // Without a NUL, find gives npos, the largest size, so the limit of 80 wins; the next line then
  // cuts to the real length, 5 for a text of 5 characters.
  std::size_t end = std::min(text.find('\0'), TextLimit);
  return text.substr(0, std::min(end, text.size()));
}

std::string Digits(uint64_t value) {
  return std::to_string(value);
}

// The result may be wider than width: "42" in width 6 gets 4 blanks, but in width 2 with minBlanks
// 1 it still gets one, so a number never touches the text before it.
std::string PadLeft(const std::string& digits, uint32_t width, std::size_t minBlanks, char fill) {
  std::size_t blanks = width > digits.size() ? width - digits.size() : 0;
  blanks = std::max(blanks, minBlanks);
  return std::string(blanks, fill) + digits;
}

}  // namespace

// ---------------------------------------------------------------- small texts

Name MakeName(std::string_view text) {
  Name name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

std::string NameText(const Name& name) {
  return std::string(name.begin(), name.end());
}

std::string TrimmedName(const Name& name) {
  std::string text = NameText(name);
  // For an all-blank name the search gives npos, and adding 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

char UpperLetter(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string JoinText(std::string_view a, std::string_view b) {
  std::string joined(TextOf(a));
  joined.append(TextOf(b));
  if (joined.size() > TextLimit) joined.resize(TextLimit);
  return joined;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  a = TextOf(a);
  b = TextOf(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
  return true;
}

// ------------------------------------------------------------------ text file

bool TextFile::OpenRead(const std::filesystem::path& path) {
  // An object can be reopened without leaking its stream. The state is set to "at end" before the
  // open is checked, so reading after a failed open yields 0.
  Close();
  std::error_code ec;
  // On POSIX systems fopen may open a directory for reading, and only the reads would fail.
  if (std::filesystem::is_directory(path, ec)) return false;
  file_ = std::fopen(path.c_str(), "rb");
  reading_ = true;
  failed_ = false;
  atEnd_ = true;
  if (file_ == nullptr) return false;
  // One byte is read ahead and pushed back, because stdio reports the end only after a read has
  // met it.
  int first = std::fgetc(file_);
  if (first != EOF) std::ungetc(first, file_);
  atEnd_ = first == EOF;  // an empty file has ended at once
  return true;
}

bool TextFile::Create(const std::filesystem::path& path) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  reading_ = false;
  return file_ != nullptr;
}

bool TextFile::Append(const std::filesystem::path& path) {
  Close();
  file_ = std::fopen(path.c_str(), "ab");
  reading_ = false;
  return file_ != nullptr;
}

void TextFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  atEnd_ = true;
}

bool TextFile::Flush() {
  return file_ != nullptr && std::fflush(file_) == 0;
}

int TextFile::NextByte() {
  int c = std::fgetc(file_);
  // fgetc returns EOF for the end and for an error alike; ferror tells them apart for Failed().
  if (c == EOF && std::ferror(file_)) failed_ = true;
  return c;
}

// Looks one byte ahead to notice the end together with the last character. A file holding "a",
// carriage return and line feed gives 'a' and then 0, not EOL, so a loop looking for a line end
// must accept 0 as well, as AtLineEnd does.
char TextFile::ReadChar() {
  if (file_ == nullptr || !reading_ || atEnd_) return 0;
  int c = NextByte();
  // Carriage return and line feed, a lone line feed and a lone carriage
  // return are each one line end.
  if (c == '\r') {
    const int after = NextByte();
    if (after != '\n' && after != EOF) std::ungetc(after, file_);
    c = '\n';
  }
  if (c == '\n') c = EOL;
  if (c == EOF) {
    atEnd_ = true;
    return 0;
  }
  int after = std::fgetc(file_);
  if (after == EOF) {
    atEnd_ = true;
    return 0;  // the file's last character is delivered as the end
  }
  std::ungetc(after, file_);
  return static_cast<char>(c);
}

void TextFile::ReadLine() {
  // The atEnd_ test is needed because ReadChar returns 0 for ever at the end, and EOL would never
  // come.
  for (char c = ReadChar(); c != EOL && !atEnd_; c = ReadChar()) {
  }
}

// The count includes the 0 that stands for the file's last character: "abc" gives 'a', 'b', 0 and
// returns 3. No terminator is added to the buffer.
std::size_t TextFile::ReadBlock(char* buffer, std::size_t count) {
  std::size_t n = 0;
  while (n < count && !atEnd_) buffer[n++] = ReadChar();
  return n;
}

bool TextFile::Write(std::string_view bytes) {
  if (file_ == nullptr || reading_) return false;
  // One thread writes: the stream's lock is not taken for every character.
  if (bytes.size() == 1) return putc_unlocked(bytes[0], file_) != EOF;
  // True means only that stdio took the bytes; an error on the disk may not show until Flush.
  return fwrite_unlocked(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

// ------------------------------------------------------------------- terminal

Dialogue::Dialogue(Console& console, std::filesystem::path workDir)
    : console_(console), workDir_(std::move(workDir)) {}

std::filesystem::path Dialogue::PathOf(std::string_view fileName) const {
  return workDir_ / std::filesystem::path(std::string(fileName));
}

void Dialogue::TermChar(char c) {
  if (terminalEnabled_) console_.Write(std::string_view(&c, 1));
}

void Dialogue::TermText(std::string_view text, bool endLine) {
  if (terminalEnabled_) console_.Write(TextOf(text));
  if (endLine) TermLn();
}

void Dialogue::TermLn() {
  if (terminalEnabled_) console_.Write("\n");
}

void Dialogue::TermNumber(uint32_t value, uint32_t width) {
  TermText(PadLeft(Digits(value), width, width == 0 ? 0 : 1, ' '));
}

// ------------------------------------------------------------- current output

void Dialogue::WriteOut(std::string_view bytes) {
  // The message goes through TermText, not the current output, so a failing file cannot lead back
  // into WriteOut.
  if (!output_.Write(bytes)) TermText(" write error ");
}

void Dialogue::OutChar(char c) {
  if (outputIsTerminal_) {
    // EOL and '@' are dropped on the terminal only; a file receives them as bytes.
    if (c != EOL && c != '@') TermChar(c);
  } else {
    WriteOut(std::string_view(&c, 1));
  }
}

void Dialogue::OutText(std::string_view text) {
  for (char c : TextOf(text)) OutChar(c);
}

void Dialogue::OutLn() {
  if (outputIsTerminal_) {
    TermLn();
    PageLine();
    return;
  }
  WriteOut("\r\n");
  // Flushing at every line end hands finished lines to the system, so an abrupt end of the program
  // costs at most the line in progress.
  if (!output_.Flush()) TermText(" write error ");
}

void Dialogue::PageLine() {
  // The batch test must come before PressAKey, which answers 'Q' during a replay and would switch
  // paging off here.
  if (!pagingOn_ || BatchMode()) return;
  if (++lineCounter_ <= 22) return;
  char key = PressAKey();
  if (key >= '1' && key <= '9') {
    // Set after PressAKey, which clears the counter. A digit allows that many more lines: '5'
    // gives 18, four lines raise it to 22, and the fifth makes 23 and prompts again. '0' allows
    // ten lines, and any key but the quitting ones a full page of 23.
    lineCounter_ = static_cast<uint32_t>(23 - (key - '0'));
  } else if (key == '0') {
    lineCounter_ = 13;
  } else if (key == '@' || key == 'Q' || key == 'q') {
    pagingOn_ = false;
    lineCounter_ = 0;
  } else {
    lineCounter_ = 0;
  }
}

void Dialogue::OutNumber(uint32_t value, uint32_t width) {
  for (char c : PadLeft(Digits(value), width, width == 0 ? 0 : 1, ' ')) OutChar(c);
}

// Unlike OutNumber, this forces no leading blank: 123 in width 3 fills the field exactly, where
// OutNumber would write four characters.
void Dialogue::OutNumberFit(uint32_t value, uint32_t width) {
  for (char c : PadLeft(Digits(value), width, 0, ' ')) OutChar(c);
}

// The mark comes on top of the width: 42 in width 5 with '=' gives "====42", six characters. Any
// other mark is preceded by blanks.
void Dialogue::OutNumberMarked(uint32_t value, uint32_t width, char mark) {
  std::string digits = Digits(value);
  std::size_t fill = width > digits.size() ? width - digits.size() : 0;
  for (std::size_t i = 0; i < fill; ++i) OutChar(mark == '=' ? '=' : ' ');
  OutChar(mark);
  for (char c : digits) OutChar(c);
}

void Dialogue::OutSigned(int32_t value, uint32_t width) {
  // Widened first because -2147483648 has no positive counterpart in 32 bits.
  int64_t wide = value;
  std::string text = Digits(static_cast<uint64_t>(wide < 0 ? -wide : wide));
  if (wide < 0) text.insert(text.begin(), '-');
  for (char c : PadLeft(text, width, 1, ' ')) OutChar(c);
}

// One more than the digits, so 1234 gives 5 and OutNumber with that width leaves a single blank in
// front.
uint32_t Dialogue::NumberWidth(uint32_t value) {
  return 1 + static_cast<uint32_t>(Digits(value).size());
}

void Dialogue::BothText(std::string_view text, bool endLine) {
  // With the terminal as the current output the text is shown once.
  for (char c : TextOf(text)) {
    if (!outputIsTerminal_) TermChar(c);
    OutChar(c);
  }
  if (!endLine) return;
  if (!outputIsTerminal_) {
    // Going through OutLn instead of TermLn lets the line count for paging on the terminal before
    // the file gets its own line end.
    bool old = RedirectToTerminal(true);
    OutLn();
    RedirectToTerminal(old);
  }
  OutLn();
}

bool Dialogue::RedirectToTerminal(bool toTerminal) {
  bool old = outputIsTerminal_;
  // Back to a file only when one is open.
  outputIsTerminal_ = toTerminal || !output_.IsOpen();
  return old;
}

// ---------------------------------------------------------------------- input

unsigned char Dialogue::ConsoleKey() {
  // Prompts must be visible before the wait. Nothing is recorded here, so a key taken by PressAKey
  // stays out of the command buffer, while ReadKey records its own.
  console_.Flush();
  unsigned char key = console_.ReadKey();
  if (key == '\r' || key == '\n') key = static_cast<unsigned char>(EOL);
  return key;
}

unsigned char Dialogue::ReadKey() {
  // A replay supplies keys from the command buffer, but the console is polled first so that a
  // typed H can stop it; the key wanted is then read from the console as usual.
  while (commands_.BatchMode()) {
    if (console_.KeyWaiting()) {
      unsigned char waiting = console_.ReadKey();
      if (waiting == 'H' || waiting == 'h') {
        commands_.LeaveBatch();
        break;
      }
      continue;  // any other key typed during a replay is dropped
    }
    unsigned char key = 0;
    if (commands_.NextKey(key)) return key == '\r' || key == '\n' ? EOL : key;
  }
  unsigned char key = ConsoleKey();
  // A user who has just pressed a key has seen the screen, so the page count starts afresh.
  lineCounter_ = 0;
  commands_.Record(key);
  return key;
}

// The next input character: the pushed-back one, a key (upper-cased and
// echoed, for number entry with its own echo) or a character of the input
// file (as it is).
char Dialogue::NextChar(bool forNumber) {
  // Only one character can be pushed back. It is delivered again without a second echo and without
  // reading the source.
  if (charPushedBack_) {
    charPushedBack_ = false;
    return lastChar_;
  }
  char c = 0;
  if (inputIsTerminal_) {
    c = UpperLetter(static_cast<char>(ReadKey()));
    const unsigned char u = static_cast<unsigned char>(c);
    if (forNumber) {
      // In number entry Enter is echoed as a blank, not as a new line, so the prompt can continue
      // on the same line.
      TermChar((u >= 32 && u <= 64) || c == 'Q' ? c : ' ');
    } else if (c == EOL) {
      TermLn();
    } else if (c != '?' && c != Backspace) {
      TermChar(c);
    }
  } else {
    c = input_.ReadChar();
    if (!forNumber && input_.Failed() && c != 0) TermText(" read error");
  }
  lastChar_ = c;
  return c;
}

char Dialogue::ReadChar() {
  return NextChar(false);
}

char Dialogue::ReadNumChar() {
  return NextChar(true);
}

Dialogue::Number Dialogue::ReadNumber() {
  // Typing "12?7 " drops the 12, shows the restart mark and returns 7 with a blank as terminator.
  // The terminator has been consumed; UnreadChar gives it back to the next read.
  return ParseNumber([this] { return ReadNumChar(); }, [this] { TermText("\\>"); });
}

void Dialogue::SkipLine() {
  // Reads at least one character, so calling this after the line end was already consumed skips
  // the following line too.
  do {
    ReadChar();
  } while (!AtLineEnd());
}

void Dialogue::ReadName(Name& name) {
  if (!inputIsTerminal_) {
    // At most 16 characters are read, so a full name followed directly by a
    // number leaves the number to the next read.
    std::size_t pos = 0;
    while (pos < name.size()) {
      unsigned char c = static_cast<unsigned char>(ReadChar());
      // The character that ends a short name is consumed: after "AB 7" the next read starts at the
      // 7.
      if (c < '!' || c > 'z') break;
      name[pos++] = static_cast<char>(c);
    }
    std::fill(name.begin() + static_cast<std::ptrdiff_t>(pos), name.end(), ' ');
    return;
  }
  TermText("name = ");
  WriteName(name, true);
  // Puts the cursor back on the first character of the old name, which is then edited by
  // overwriting: with "abc" shown, X and Enter give "Xbc".
  TermText(std::string(16, Backspace));
  std::size_t pos = 0;
  for (;;) {
    unsigned char key = ReadKey();
    if (key == '?' || key == Backspace) {
      if (pos > 0) {
        // Only the position moves back; a character already overwritten is not restored.
        --pos;
        TermChar(Backspace);
      }
      continue;
    }
    // A full name still waits for one more key, which leaves room for a correction; any key other
    // than '?' or backspace ends the entry and is lost.
    if (pos >= name.size()) return;
    if (key == static_cast<unsigned char>(EOL)) {
      TermText(std::string_view(name.data() + pos, name.size() - pos));
      return;
    }
    if (key == ' ') {
      // The space bar steps over a character and keeps it, which is why a real blank has to be
      // entered as '#'.
      TermChar(name[pos++]);
    } else if (key == '#') {
      name[pos++] = ' ';
      TermChar(' ');
    } else if (key >= '!' && key <= 'z') {
      name[pos++] = static_cast<char>(key);
      TermChar(static_cast<char>(key));
    }
  }
}

void Dialogue::WriteName(const Name& name, bool toTerminal) {
  for (char c : name) {
    if (toTerminal) {
      TermChar(c);
    } else {
      OutChar(c);
    }
  }
}

bool Dialogue::AskYesNo(std::string_view question) {
  std::string_view text = TextOf(question);
  // Dots in front align the questions at column 50: one of 20 characters gets 30 dots.
  if (text.size() < 50) TermText(std::string(50 - text.size(), '.'));
  TermText(text);
  TermText("? Y/N ");
  unsigned char key = ReadKey();
  // Any key but Y, Enter included, counts as no.
  bool yes = key == 'y' || key == 'Y';
  TermChar(yes ? 'Y' : 'N');
  TermLn();
  return yes;
}

char Dialogue::PressAKey() {
  if (BatchMode()) return 'Q';
  TermText("Press a key!");
  char key = static_cast<char>(ConsoleKey());
  // Twelve is the length of "Press a key!"; the prompt is overwritten with blanks and the cursor
  // returns to where it began.
  std::string back(12, Backspace);
  TermText(back + std::string(12, ' ') + back);
  lineCounter_ = 0;
  return key;
}

bool Dialogue::UserInterrupt() {
  if (!console_.KeyWaiting()) return false;
  // The waiting key is consumed even when it does not interrupt, so keys typed ahead during a
  // polled computation are lost.
  unsigned char key = console_.ReadKey();
  return key == '@' || key == 'Q' || key == 'q';
}

// ----------------------------------------------------------- progress counter

void Dialogue::CounterClear() {
  counter_.fill('0');
  TermText(std::string(counter_.size(), ' '));
}

void Dialogue::CounterSet(uint64_t value) {
  // Digits are stored lowest first: 305 becomes '5', '0', '3' and then zeros. Digits beyond the
  // twelfth are dropped.
  for (char& digit : counter_) {
    digit = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

namespace {

// The significant digits, most significant first (at least one).
std::string CounterDigits(const std::array<char, 12>& counter) {
  std::size_t top = counter.size();
  while (top > 1 && counter[top - 1] == '0') --top;
  std::string digits;
  for (std::size_t i = top; i-- > 0;) digits.push_back(counter[i]);
  return digits;
}

}  // namespace

void Dialogue::CounterShow() {
  std::string digits = CounterDigits(counter_);
  TermText(std::string(counter_.size() - digits.size(), ' ') + digits);
}

// Rewrites only the digits that changed: from 199 to 200 it sends three backspaces and "200". The
// cursor must therefore still stand right behind the number, as CounterClear and CounterShow leave
// it. After twelve nines the counter wraps to zero.
void Dialogue::CounterTick(bool show) {
  std::size_t changed = 0;
  while (changed < counter_.size()) {
    char& digit = counter_[changed++];
    if (digit != '9') {
      ++digit;
      break;
    }
    digit = '0';
  }
  if (!show) return;
  std::string text(changed, Backspace);
  for (std::size_t i = changed; i-- > 0;) text.push_back(counter_[i]);
  TermText(text);
}

void Dialogue::CounterOut() {
  OutChar(' ');
  for (char c : CounterDigits(counter_)) OutChar(c);
}

// ----------------------------------------------------------------- fatal ends

void Dialogue::CloseAll() {
  input_.Close();
  output_.Close();
  // With both files closed, later reads and writes must go to the terminal.
  inputIsTerminal_ = true;
  outputIsTerminal_ = true;
  sessionIsOutput_ = false;
}

void Dialogue::Halt(std::string_view message) {
  // The message has to be written before CloseAll, or it would miss the output file.
  BothText(message, true);
  CloseAll();
  throw SessionEnd{1};
}

}  // namespace tirm
