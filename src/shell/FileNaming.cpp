// File categories, the file-name dialogue, opening and closing the input and
// the current output, and the command buffer.
#include "shell/FileNaming.h"

#include <algorithm>
#include <vector>

#include "shell/Dialogue.h"

namespace tirm {

namespace {

// Decides which file a category of data is read from or written to and switches input and output
// between terminal and file. OpenCategoryFile splits its code into a category and an ask flag and
// runs the input or output loop; each loop gets a name from AskFileName and asks again after a
// failed attempt. inputIsTerminal_, outputIsTerminal_ and sessionIsOutput_ record where the
// streams point and must change together with input_ and output_. CloseFiles ends a file and can
// reopen the session report for appending. The command buffer holds keys for recording and replay
// through one index.
constexpr char Backspace = 8;
constexpr char Bell = 7;
constexpr std::size_t NameLimit = 80;
constexpr unsigned char Enter = static_cast<unsigned char>(EOL);

// The name the category takes when no one is asked, or empty when the default
// name is used.
std::string_view FixedName(uint32_t category) {
  switch (category) {
    case CatSessionReport:
      return "SESSION.vrk";
    case CatOptions:
      return "OPTIONS.vrk";
    case CatCommands:
      return "COMMAND.vrk";
    default:
      return {};
  }
}

// The default name with its last three characters replaced by the extension.
std::string WithExtension(const std::string& name, std::string_view extension) {
  // A name of three characters or fewer has no stem to keep and comes back unchanged. The cut does
  // not look for a dot: net00.pnt with res gives net00.res only because both extensions have three
  // letters.
  if (name.size() <= 3) return name;
  return name.substr(0, name.size() - 3) + std::string(extension);
}

// "*" matches any run of characters, "?" any one character.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // star is the place of the latest "*" and resume the text position where its run ends. On a
  // mismatch the run grows by one character: with "*.pnt" and "a.b.pnt" the first dot fits, b
  // fails against p, and the scan moves on until the second dot fits.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so the match holds only if nothing but stars was left in the
  // pattern.
  return p == pattern.size();
}

}  // namespace

CategoryInfo CategoryOf(uint32_t category) {
  switch (category) {
    case CatMarking:
      return {"mar", "Marking"};
    case CatPriorities:
      return {"pri", "Priorities"};
    case CatTimeIntervals:
      return {"tim", "Time intervals"};
    case CatStates:
      return {"sta", "States"};
    case CatResults:
      return {"res", "Results"};
    case CatSynchronisation:
      return {"syn", "Synchronisation sets"};
    case CatCircuits:
      return {"cir", "Circuits"};
    case CatSteps:
      return {"stp", "Steps"};
    case CatDurations:
      return {"tmd", "Durations"};
    case CatInvariants:
      return {"inv", "Invariants"};
    case CatGraph:
      return {"gra", "Graph"};
    case CatSessionReport:
    case CatOptions:
    case CatCommands:
      return {"vrk", "  "};
    case CatColnet:
      return {"cnt", "Colnet"};
    case CatInitialTimes:
      return {"itm", "Initial times"};
    case CatFormula:
      return {"ctl", "Formula"};
    case CatProof:
      return {"prf", "Proof"};
    case CatValues:
      return {"val", "Values"};
    case CatPredicate:
      return {"pdc", "Predicate"};
    case CatTrace:
      return {"tra", "Trace"};
    case CatArcs:
      return {"arc", "Arcs"};
    case CatProofsCounterexamples:
      return {"prf", "PrrofsCounterexamples"};
    default:
      // CatPetriNet has no case of its own and ends here, together with codes outside the
      // enumeration.
      return {"pnt", "Petri net"};
  }
}

// ------------------------------------------------------------- command buffer

bool CommandBuffer::NextKey(unsigned char& key) {
  // At the end of the buffer key is left untouched, so a caller must test the result before using
  // it.
  if (index_ >= keys_.size()) {
    batch_ = false;
    return false;
  }
  key = static_cast<unsigned char>(keys_[index_++]);
  return true;
}

void CommandBuffer::Record(unsigned char key) {
  if (keys_.size() < Capacity) keys_.push_back(static_cast<char>(key));
}

void CommandBuffer::Clear() {
  keys_.clear();
  index_ = 0;
  batch_ = false;
}

void CommandBuffer::LeaveBatch() {
  // With ten keys loaded and four replayed, the first four stay; index_ then equals the size, and
  // the next recorded key lands right behind them.
  keys_.resize(std::min(index_, keys_.size()));
  batch_ = false;
}

void CommandBuffer::LoadForReplay(std::string keys) {
  keys_ = std::move(keys);
  if (keys_.size() > Capacity) keys_.resize(Capacity);
  index_ = 0;
  batch_ = true;
}

std::string_view CommandBuffer::Remaining() const {
  // The view points into keys_ and holds only until the buffer changes, for example by Record or
  // Clear.
  return std::string_view(keys_).substr(std::min(index_, keys_.size()));
}

void CommandBuffer::Skip(std::size_t count) {
  index_ = std::min(index_ + count, keys_.size());
}

// ------------------------------------------------------------ file primitives

bool Dialogue::FileExists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathOf(name), ec);
}

bool Dialogue::FileErase(std::string_view name) {
  std::error_code ec;
  // remove reports false without an error for a file that is not there, so erasing a missing file
  // also clears lastFileOk_.
  lastFileOk_ = std::filesystem::remove(PathOf(name), ec) && !ec;
  return lastFileOk_;
}

uint64_t Dialogue::FileSize(std::string_view name) const {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(PathOf(name), ec);
  // A failure gives 0, which a caller cannot tell from an empty file.
  return ec ? 0 : size;
}

std::string Dialogue::ChangeExtension(std::string_view name, std::string_view extension) {
  std::string result(name);
  std::size_t dot = result.rfind('.');
  // Only the part after the last dot is replaced, whatever its length: net.old.pnt with res gives
  // net.old.res, and net gives net.res.
  if (dot == std::string::npos) {
    result.push_back('.');
  } else {
    result.resize(dot + 1);
  }
  return result + std::string(extension);
}

void Dialogue::ListFiles(std::string_view pattern) {
  TermText("files:", true);
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(workDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // is_regular_file may set ec, but increment overwrites it before the loop tests it, so one
    // unreadable entry is skipped without ending the listing.
    if (it->is_regular_file(ec) && WildcardMatch(pattern, name)) names.push_back(name);
  }
  // A directory iterator promises no order, hence the sort before printing.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) TermText(name, true);
}

// ----------------------------------------------------------- file-name dialogue

std::string Dialogue::FileNameEditing(unsigned char first, const std::string& shownDefault,
                                      bool& endedWithBang) {
  std::string name;
  // The caller has already read the first key to look for "!" or Enter, so the loop starts with it
  // and reads only the later ones.
  for (unsigned char key = first;; key = ReadKey()) {
    if (key == '!' || key == Enter) {
      endedWithBang = key == '!';
      return name;
    }
    if (key == '?' || key == Backspace) {
      if (name.empty()) {
        TermChar(Bell);
      } else {
        TermChar(Backspace);
        name.pop_back();
      }
      continue;
    }
    if (key < ' ' || key > 'z' || name.size() >= NameLimit) continue;
    char c = static_cast<char>(key);
    // A blank copies the default's character at the same position: after abc with the default
    // net00.pnt it gives 0. Past the end of the default it stays a blank.
    if (c == ' ') c = name.size() < shownDefault.size() ? shownDefault[name.size()] : ' ';
    name.push_back(c);
    TermChar(c);
  }
}

void Dialogue::CompleteExtension(std::string& name, const std::string& shownDefault) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    name.push_back('.');
    TermChar('.');
    dot = name.size() - 1;
  }
  std::size_t after = name.size() - dot - 1;
  if (after >= 3) {
    // For net.pntxy the surplus is 2: the name is cut to net.pnt, and backspaces, blanks and
    // backspaces wipe xy from the screen.
    std::size_t surplus = after - 3;
    name.resize(dot + 4);
    TermText(std::string(surplus, Backspace) + std::string(surplus, ' ') +
             std::string(surplus, Backspace));
    return;
  }
  // For abc.p two characters are needed, so nt is taken from the end of net00.pnt. The minimum
  // keeps the substr position valid for a very short default.
  std::size_t need = std::min(3 - after, shownDefault.size());
  std::string tail = shownDefault.substr(shownDefault.size() - need);
  name += tail;
  TermText(tail);
}

// Tries the sources of a name in order: the fixed name, the automatic name if that file exists,
// the default without a question, and last the dialogue. given turns false only when the user
// picks the terminal; the returned name is then empty.
std::string Dialogue::AskFileName(bool isInput, uint32_t category, bool ask, bool& given) {
  given = true;
  CategoryInfo info = CategoryOf(category);
  // The report, options and command files keep their own names: an existing
  // "<net>.vrk" must not receive the options or the report.
  std::string_view fixed = FixedName(category);
  if (!ask && !fixed.empty()) return std::string(fixed);
  if (naming_.automaticNaming) {
    std::string automatic = WithExtension(naming_.defaultName, info.extension);
    if (FileExists(automatic)) return automatic;
  }
  if (!ask) return WithExtension(naming_.defaultName, info.extension);
  naming_.pattern = "*." + std::string(info.extension);
  naming_.heading = std::string(info.heading);
  if (isInput) {
    ListFiles(naming_.pattern);
    TermText(naming_.heading);
    TermText(" input file > ");
  } else {
    TermText("output file > ");
  }
  naming_.defaultName = WithExtension(naming_.defaultName, info.extension);
  const std::string shown = naming_.defaultName;
  TermText(shown);
  // The backspaces put the cursor on the first character of the default, so that typed characters
  // overwrite it.
  TermText(std::string(std::min(shown.size(), NameLimit), Backspace));
  unsigned char first = ReadKey();
  // As the first key "!" chooses the terminal; after typed characters it takes over the rest of
  // the default, so abc! with net00.pnt becomes abc00.pnt.
  if (first == '!') {
    TermText("terminal                 ");
    given = false;
    return {};
  }
  if (first == Enter) {
    TermChar(' ');
    return shown;
  }
  bool endedWithBang = false;
  std::string name = FileNameEditing(first, shown, endedWithBang);
  if (endedWithBang && name.size() < shown.size()) {
    std::string rest = shown.substr(name.size());
    name += rest;
    TermText(rest);
  }
  CompleteExtension(name, shown);
  TermChar(' ');
  // Other outputs leave the default name alone, so the name typed for a result file is not offered
  // for the next file.
  if (isInput || category == CatPetriNet || category == CatColnet) naming_.defaultName = name;
  return name;
}

// ------------------------------------------------------- opening and closing

namespace {

// After a failed attempt the name is asked for: the automatic name, which
// just failed, must not be taken again without a key being read.
class AutomaticNamingOff {
 public:
  explicit AutomaticNamingOff(FileNamingState& naming)
      : naming_(naming), old_(naming.automaticNaming) {}
  // Restoring in the destructor covers every way out of the loops, including the early returns.
  ~AutomaticNamingOff() { naming_.automaticNaming = old_; }
  void Now() { naming_.automaticNaming = false; }

 private:
  FileNamingState& naming_;
  bool old_;
};

}  // namespace

void Dialogue::OpenInputLoop(uint32_t category, bool ask) {
  AutomaticNamingOff retry(naming_);
  for (;;) {
    bool given = true;
    std::string name = AskFileName(true, category, ask, given);
    if (!given) break;
    if (input_.OpenRead(PathOf(name))) {
      inputIsTerminal_ = false;
      naming_.inputName = name;
      lastFileOk_ = true;
      break;
    }
    lastFileOk_ = false;
    TermText(" can not open infile");
    ask = true;
    retry.Now();
  }
  TermLn();
}

bool Dialogue::IsSessionReport(std::string_view name) const {
  std::error_code ec, ec2;
  const auto chosen = std::filesystem::weakly_canonical(PathOf(name), ec);
  // weakly_canonical also accepts a path that does not exist yet and resolves links and dots, so a
  // different spelling of the report's path is still recognised.
  const auto report = std::filesystem::weakly_canonical(PathOf(FixedName(CatSessionReport)), ec2);
  return !ec && !ec2 && chosen == report;
}

bool Dialogue::OpenOutputLoop(uint32_t category, bool ask) {
  AutomaticNamingOff retry(naming_);
  while (outputIsTerminal_) {
    bool given = true;
    std::string name = AskFileName(false, category, ask, given);
    if (!given) return false;
    std::error_code ec;
    // This must be known before Create, which makes the file; the overwrite question and the error
    // text both depend on it.
    bool exists = std::filesystem::exists(PathOf(name), ec);
    if (category != CatSessionReport && IsSessionReport(name)) {
      // Recreating it would wipe the report written so far.
      lastFileOk_ = false;
      TermText(" open error");
      ask = true;
      retry.Now();
      continue;
    }
    if (exists && ask && !BatchMode() && !AskYesNo("overwrite")) {
      retry.Now();
      continue;
    }
    if (output_.Create(PathOf(name))) {
      outputIsTerminal_ = false;
      sessionIsOutput_ = category == CatSessionReport;
      naming_.outputName = name;
      lastFileOk_ = true;
      return true;
    }
    lastFileOk_ = false;
    TermText(exists ? " open error" : " can not open ");
    // The session report has one name, the one every reopening appends to:
    // a report under another name would lose the results written after the
    // next reopening, so the output stays on the terminal.
    if (category == CatSessionReport && !ask) return false;
    ask = true;
    retry.Now();
  }
  return true;
}

uint32_t Dialogue::OpenCategoryFile(bool wantInput, bool wantOutput, uint32_t code) {
  // Code 11 asks for the name of a circuits file, code 111 takes category 11 without asking.
  bool ask = code < AskNot;
  uint32_t category = code % AskNot;
  CategoryInfo info = CategoryOf(category);
  naming_.pattern = "*." + std::string(info.extension);
  naming_.heading = std::string(info.heading);
  if (wantInput && inputIsTerminal_) OpenInputLoop(category, ask);
  if (wantOutput) {
    // There is one output stream, and OpenOutputLoop does nothing while it is a file, so the
    // report has to be closed first.
    if (sessionIsOutput_) {
      output_.Close();
      sessionIsOutput_ = false;
      outputIsTerminal_ = true;
    }
    OpenOutputLoop(category, ask);
  }
  // The flags are read instead of the loops' results because an input file opened earlier counts
  // as open too.
  return (inputIsTerminal_ ? 0 : InputFileOpen) | (outputIsTerminal_ ? 0 : OutputFileOpen);
}

void Dialogue::CloseFiles(bool input, bool output) {
  if (input && !inputIsTerminal_) {
    input_.Close();
    inputIsTerminal_ = true;
    // A character pushed back from the closed file must not turn up in the terminal input.
    charPushedBack_ = false;
  }
  if (!output) return;
  if (sessionIsOutput_) {
    output_.Close();
    sessionIsOutput_ = false;
    outputIsTerminal_ = true;
    return;
  }
  if (outputIsTerminal_) {
    lineCounter_ = 0;
  } else {
    output_.Close();
    outputIsTerminal_ = true;
  }
  // If the report cannot be opened, both flags stay as they are and output goes to the terminal.
  if (output_.Append(PathOf(FixedName(CatSessionReport)))) {
    outputIsTerminal_ = false;
    sessionIsOutput_ = true;
  }
}

}  // namespace tirm
