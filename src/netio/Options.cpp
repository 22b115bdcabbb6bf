// The options record: its dialogues, its display, the options file and the
// options line at the head of the command buffer.
#include "netio/Options.h"

#include <fstream>

namespace tirm {

namespace {

// Keeps the program's options and moves them between the user, a file and the command buffer.
// OptionsLine and ParseOptionsLine are the two halves of one text format, and both take the order
// of the flags from Flags(). SaveOptions and LoadOptions use that text for the options file,
// RecordOptions and ReplayOptions for the head of the command buffer. The dialogues change the
// same fields directly, and LoadOptions, ReplayOptions and a completed OptionsDialogue pass the
// line length on to the Dialogue.
constexpr char Backspace = 8;
constexpr char Enter = EOL;
// An options line is short; a larger file is garbage beyond this.
constexpr std::size_t OptionsFileLimit = 4096;

// The reserved flags in their places among the 45: 3, 8, 10-19, 21-28, 39-41
// and 43 (counting from 1). Their defaults, in that order.
constexpr std::array<bool, 24> ReservedDefaults{
    true,                                                                // 3
    true,                                                                // 8
    true,  false, false, false, false, false, false, true, false, true,  // 10-19
    true,  true,  true,  false, false, true,  true,  true,               // 21-28
    false, false, false,                                                 // 39-41
    true};                                                               // 43

// Only capitals count: a 'd' in an options line is refused, and ParseOptionsLine then falls back
// to 'N'.
bool ValidRule(char c) {
  return c == 'N' || c == 'D' || c == 'S';
}
bool ValidFormat(char c) {
  return c == 'T' || c == 'E' || c == '#' || c == 'S' || c == 'N';
}

// Characters of an options line, one after the other; 0 once it has ended.
class LineReader {
 public:
  // The reader only views the text, which must stay alive and unchanged while it is in use.
  explicit LineReader(std::string_view line) : line_(line) {}
  // At the end the position stays put, so Consumed() never exceeds the length of the line however
  // often Next() is called.
  char Next() { return pos_ < line_.size() ? line_[pos_++] : 0; }
  bool Ended() const { return pos_ >= line_.size(); }
  std::size_t Consumed() const { return pos_; }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// The letter shown as the current value, overwritten by the key typed: keys
// other than the offered letters and Enter are ignored.
char ChooseLetter(Dialogue& dlg, char current, std::string_view offered) {
  dlg.TermChar(current);
  // Stepping back puts the cursor on the current letter, so the final TermChar overwrites it.
  dlg.TermChar(Backspace);
  for (;;) {
    char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    // Enter keeps the letter that was passed in.
    if (key == Enter) break;
    if (key != 0 && offered.find(key) != std::string_view::npos) {
      current = key;
      break;
    }
  }
  dlg.TermChar(current);
  return current;
}

bool ChooseYesNo(Dialogue& dlg, std::string_view question, std::string_view prompt, bool current) {
  dlg.TermText(question, true);
  dlg.TermText(prompt);
  // The flag is turned into a letter and back, so Enter leaves it as it was.
  bool yes = ChooseLetter(dlg, current ? 'Y' : 'N', "YN") == 'Y';
  dlg.TermLn();
  return yes;
}

void ShowLines(Dialogue& dlg, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) dlg.TermText(line, true);
}

void OutLine(Dialogue& dlg, std::string_view head, std::string_view value) {
  dlg.OutText(head);
  dlg.OutText(value);
  dlg.OutLn();
}

std::string_view UsedText(bool on) {
  return on ? "to be used" : "not to be used";
}

}  // namespace

NetOptions::NetOptions() {
  // The member initialisers leave reserved all false; this call gives it its real defaults.
  // Options outside the line keep their initialisers.
  SetLineDefaults();
}

// These values prevail over the initialisers of the same members, since the constructor runs this.
// ParseOptionsLine starts from them too, so a default changed here also changes how a cut line is
// read.
void NetOptions::SetLineDefaults() {
  tokenType = 'B';
  arcTimed = false;
  firingRule = 'N';
  synchros = greediness = priorities = false;
  lineLength = 80;
  transitionNames = transitionColours = placeNames = placeColours = false;
  maxDepth = NoNode;
  useBadPredicate = false;
  circuitState = 0;
  circuitFlag = false;
  circuitTransitionValues = true;
  circuitSelection = {false, false, false, false, false, false, true};
  invariantFormat = 'T';
  invariantsOfPlaces = true;
  invariantNonReachability = false;
  incidenceMatrix = true;
  reservedNumber = 1;
  // The order must be that of the reservedRun calls in Flags(), which hand out these entries one
  // after the other.
  reserved = ReservedDefaults;
}

// The position of a flag here is its position in the options line, so moving a put() would make
// saved files load into the wrong options. The pointers lead into this object and hold only while
// it exists. The runs of 1, 1, 10, 8, 3 and 1 use up the 24 reserved flags, and with the 21 named
// ones they fill all 45 places.
std::array<bool*, 45> NetOptions::Flags() {
  std::array<bool*, 45> f{};
  std::size_t i = 0, r = 0;
  auto put = [&](bool& flag) { f[i++] = &flag; };
  auto reservedRun = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) put(reserved[r++]);
  };
  put(arcTimed);
  put(useBadPredicate);
  reservedRun(1);
  put(transitionNames);
  put(transitionColours);
  put(placeNames);
  put(placeColours);
  reservedRun(1);
  put(circuitFlag);
  reservedRun(10);
  put(priorities);
  reservedRun(8);
  put(circuitTransitionValues);
  // The seven circuit selections take places 30 to 36.
  for (bool& selection : circuitSelection) put(selection);
  put(invariantsOfPlaces);
  put(invariantNonReachability);
  reservedRun(3);
  put(incidenceMatrix);
  reservedRun(1);
  put(greediness);
  put(synchros);
  return f;
}

// ------------------------------------------------------------- options line

std::string NetOptions::OptionsLine(bool forFile) const {
  auto number = [forFile](uint32_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    // For the file, 80 in width 6 becomes four blanks and "80"; for the command buffer it gets one
    // blank. A number as wide as its column or wider still gets one, so it cannot merge with the
    // number before it.
    std::size_t blanks = forFile && width > digits.size() ? width - digits.size() : 1;
    return std::string(std::max<std::size_t>(blanks, 1), ' ') + digits;
  };
  std::string line = number(lineLength, 6) + number(maxDepth, 20) + number(circuitState, 5) +
                     number(reservedNumber, 5) + " :";
  line += tokenType;
  line += firingRule;
  line += invariantFormat;
  // Flags() is not const because it hands out pointers for writing, so this const method works on
  // a copy.
  NetOptions copy = *this;
  for (bool* flag : copy.Flags()) line += *flag ? 'T' : 'F';
  return line;
}

std::size_t NetOptions::ParseOptionsLine(std::string_view line) {
  // Defaults come first because the steps below only overwrite what the line really supplies.
  SetLineDefaults();
  LineReader reader(line);
  auto next = [&reader] { return reader.Next(); };
  // The order must match the four numbers written by OptionsLine.
  std::array<uint32_t*, 4> numbers{&lineLength, &maxDepth, &circuitState, &reservedNumber};
  char terminator = 0;
  for (uint32_t* field : numbers) {
    Dialogue::Number n = Dialogue::ParseNumber(next, [] {});
    // A number that cannot be read leaves its field at the default, and reading goes on with the
    // next one.
    if (n.ok) *field = n.value;
    terminator = n.terminator;
  }
  // Both bounds are allowed: 20 and 255 stay, 19 and 256 become 80.
  if (lineLength < 20 || lineLength > 255) lineLength = 80;
  // A line edited by hand may lack the blank before the colon.
  while (terminator != ':' && !reader.Ended()) terminator = reader.Next();
  char type = reader.Next(), rule = reader.Next(), format = reader.Next();
  tokenType = type == 'C' ? 'C' : 'B';
  firingRule = ValidRule(rule) ? rule : 'N';
  invariantFormat = ValidFormat(format) ? format : 'T';
  for (bool* flag : Flags()) {
    if (reader.Ended()) break;  // a cut line keeps the defaults of the rest
    *flag = reader.Next() == 'T';
  }
  // ReplayOptions skips this many characters. Reading stops right after the 45th flag, so the
  // commands behind it stay in the buffer.
  return reader.Consumed();
}

// ------------------------------------------------------ file and command buffer

void NetOptions::LoadOptions(Dialogue& dlg) {
  symmetricalReduction = false;
  stubbornReduction = false;
  std::ifstream file(dlg.PathOf("OPTIONS.vrk"), std::ios::binary);
  std::string line;
  if (file.is_open()) {
    line.resize(OptionsFileLimit);
    file.read(line.data(), static_cast<std::streamsize>(line.size()));
    // The file is usually shorter than the buffer, so the text is cut to the bytes really read. An
    // empty file gives an empty line, which parses to the defaults.
    line.resize(static_cast<std::size_t>(file.gcount()));
  }
  // is_open is still true after a read that met the end of the file, so only a file that could not
  // be opened takes this branch.
  if (!file.is_open()) {
    SetLineDefaults();
    diamondReduction = false;
    stubbornSetting = true;
  } else {
    // Every reader takes a carriage return + line feed or a lone line feed
    // as a line end.
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // The carriage return is dropped here and the line feed after it becomes EOL in the next
      // round, so a pair gives one line end.
      if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
      text.push_back(line[i] == '\n' ? EOL : line[i]);
    }
    ParseOptionsLine(text);
    diamondReduction = false;
    stubbornSetting = false;
  }
  // Needed on both paths, as the Dialogue holds its own line length for the output.
  dlg.SetLineLength(lineLength);
}

void NetOptions::SaveOptions(Dialogue& dlg) const {
  // The note comes before the file is opened, since text written after that would go into the
  // options file.
  dlg.OutText("Current options written to options.vrk");
  dlg.OutLn();
  dlg.OpenCategoryFile(false, true, CatOptions + AskNot);
  for (char c : OptionsLine(true)) dlg.OutChar(c);
  dlg.CloseFiles(false, true);
}

void NetOptions::RecordOptions(Dialogue& dlg) const {
  CommandBuffer& commands = dlg.Commands();
  // ReplayOptions expects the options line at the very start of the buffer, so older commands have
  // to go first.
  commands.Clear();
  for (char c : OptionsLine(false)) commands.Record(static_cast<unsigned char>(c));
}

void NetOptions::ReplayOptions(Dialogue& dlg) {
  CommandBuffer& commands = dlg.Commands();
  std::string_view rest = commands.Remaining();
  // The returned count serves twice: it limits the echo and tells how far to move on in the
  // buffer.
  std::size_t used = ParseOptionsLine(rest);
  // The replayed line is echoed as it is read; start-up overwrites it.
  std::string echo(rest.substr(0, std::min<std::size_t>(used, 71)));
  for (char& c : echo)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  dlg.TermText(echo);
  commands.Skip(used);
  // When nothing follows the options line there are no commands to replay, so batch mode ends at
  // once.
  if (commands.Remaining().empty()) dlg.SetBatchMode(false);
  dlg.SetLineLength(lineLength);
}

// ------------------------------------------------------------------ dialogue

void NetOptions::OptionsDialogue(Dialogue& dlg, const OptionsNetHooks& net) {
  // An empty std::function throws when called, so it is tested first and counts as "no".
  auto holds = [](const std::function<bool()>& f) { return f && f(); };
  dlg.OutText("Options reset");
  dlg.OutLn();

  ShowLines(dlg, {"token  type:", "    black (indistinguishable) tokens..............B",
                  "    coloured tokens...............................C"});
  dlg.TermText("token type := ");
  char oldType = tokenType;
  tokenType = ChooseLetter(dlg, tokenType, "BC");
  dlg.TermLn();
  dlg.TermLn();
  // The question is asked only if the type really changed and the net has something to lose or to
  // fold. A refusal restores the old type and leaves the whole dialogue, so the later options stay
  // as they were.
  if (tokenType == 'B' && oldType == 'C' && holds(net.hasColouredNodes)) {
    if (!dlg.AskYesNo("Forget the colour structure")) {
      tokenType = oldType;
      return;
    }
    if (net.releaseColours) net.releaseColours();
  } else if (tokenType == 'C' && oldType == 'B' && holds(net.hasNodes)) {
    if (!dlg.AskYesNo("Fold the net")) {
      tokenType = oldType;
      return;
    }
    if (net.foldNet) net.foldNet();
  }

  ShowLines(dlg, {"time option:", "    no time constraints...........................N",
                  "    arc timed.....................................A"});
  dlg.TermText("time option := ");
  arcTimed = ChooseLetter(dlg, arcTimed ? 'A' : 'N', "NA") == 'A';
  dlg.TermLn();
  dlg.TermLn();

  if (arcTimed) {
    // Arc times allow no other rule, so the stored letter is set as well and not just overridden
    // by EffectiveRule().
    firingRule = 'N';
    ShowLines(dlg, {"clocked net elements := places", "firing rule := arbitrary maximal steps"});
  } else {
    ShowLines(dlg, {"firing rule:", "    normal: arbitrary maximal steps...............N",
                    "    normal, but reduced w.r.t. diamonds...........D",
                    "    maximal single spontaneous transition steps...S"});
    dlg.TermText("firing rule:= ");
    firingRule = ChooseLetter(dlg, firingRule, "NDS");
    dlg.TermLn();
  }
  dlg.TermLn();

  // The questions depend on each other in this order: the rule decides on synchronisation sets and
  // greediness, and these two decide on priorities. With rule 'D', for example, synchros is
  // cleared, greediness is asked for, and priorities only if greediness was declined.
  if (firingRule == 'N') {
    synchros = ChooseYesNo(dlg, "    Use synchronisation sets....................Y/N", "synchros> ",
                           synchros);
  } else {
    synchros = false;
    dlg.TermText("Synchronisation sets are not usable.", true);
  }
  if (firingRule == 'S') {
    greediness = false;
    dlg.TermText("Greediness of transitions is not usable.", true);
  } else {
    greediness = ChooseYesNo(dlg, "    Use greediness of transitions...............Y/N",
                             "greediness> ", greediness);
  }
  // Clearing the flag keeps an earlier yes from staying stored while the user is told that
  // priorities are ignored.
  if (greediness || synchros) {
    priorities = false;
    dlg.TermText("Priorities will be ignored.", true);
  } else {
    priorities = ChooseYesNo(dlg, "    Obey priorities.............................Y/N",
                             "priorities> ", priorities);
  }
  dlg.TermLn();

  dlg.TermText("output line length :=");
  dlg.TermNumber(lineLength, 3);
  // Three backspaces return to the start of the three-column number, so the digits typed overwrite
  // it.
  dlg.TermText("\b\b\b");
  Dialogue::Number n = dlg.ReadNumber();
  if (n.ok) {
    // An input such as 300 is not refused but replaced by 80, and the value taken is shown after "
    // =". Without a number the old length stays.
    lineLength = (n.value >= 20 && n.value <= 255) ? n.value : 80;
    dlg.TermText(" =");
    dlg.TermNumber(lineLength, 3);
  }
  dlg.TermLn();
  dlg.TermLn();
  dlg.SetLineLength(lineLength);
}

// ------------------------------------------------------------------- display

void NetOptions::ShowOptions(Dialogue& dlg) const {
  dlg.OutText("Current net options are:");
  dlg.OutLn();
  OutLine(dlg, "    token  type: ", Coloured() ? "coloured" : "black");
  OutLine(dlg, "    time option: ", arcTimed ? "arc timed" : "no times");
  std::string_view rule = "arbitrary maximal steps";
  // The effective rule is shown, so arc timed nets show the normal rule even if a loaded line held
  // another letter.
  if (EffectiveRule() == 'D') rule = "arbitrary maximal steps w.r.t. diamonds";
  if (EffectiveRule() == 'S') rule = "maximal single spontaneous transition steps";
  OutLine(dlg, "    firing rule: ", rule);
  OutLine(dlg, "    synchros   : ", UsedText(UseSynchros()));
  OutLine(dlg, "    greediness : ", UsedText(greediness));
  if (!greediness && !synchros) OutLine(dlg, "    priorities : ", UsedText(priorities));
  dlg.OutText("    line length: ");
  dlg.OutNumberFit(lineLength, 1);
  dlg.OutLn();
  dlg.OutLn();
}

void NetOptions::ShowNameOptions(Dialogue& dlg, bool forPlaces, bool forTransitions,
                                 bool withLetters) const {
  auto item = [&](std::string_view head, bool on, char letter) {
    std::string line(head);
    if (!on) line += "not ";
    line += "to be written ";
    if (withLetters) {
      // The dots bring each line to 70 characters, so the letters stand below each other. "place
      // names" with "not" takes 35 characters and gets 35 dots.
      if (line.size() < 70) line += std::string(70 - line.size(), '.');
      line += letter;
    }
    dlg.OutText(line);
    dlg.OutLn();
  };
  dlg.OutText("Current name options are:");
  dlg.OutLn();
  if (forTransitions) {
    item("     transition names ", transitionNames, 'W');
    // Colour lines appear only with coloured tokens, the same condition under which the dialogue
    // accepts 'C' and 'F'.
    if (Coloured()) item("     transition colours ", transitionColours, 'C');
  }
  if (forPlaces) {
    item("     place names ", placeNames, 'V');
    if (Coloured()) item("     place colours ", placeColours, 'F');
  }
}

void NetOptions::NameOptionsDialogue(Dialogue& dlg, bool forPlaces, bool forTransitions) {
  auto showOnTerminal = [&](bool withLetters) {
    // The display normally goes to the current output; it is turned to the terminal for the
    // question, and the previous state is put back afterwards.
    bool old = dlg.RedirectToTerminal(true);
    ShowNameOptions(dlg, forPlaces, forTransitions, withLetters);
    dlg.RedirectToTerminal(old);
  };
  for (;;) {
    showOnTerminal(false);
    if (!dlg.AskYesNo("Reset options")) break;
    showOnTerminal(true);
    dlg.TermText("Change options by typing the corresponding letters.", true);
    dlg.TermText(" change > ");
    for (;;) {
      char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
      // This ends only the typing of letters. The outer loop then shows the new state and asks
      // again, until the answer is no.
      if (key == Enter || key == 'Q') break;
      dlg.TermChar(key);
      // Each letter flips its option, so typing it twice restores the old state.
      if (key == 'W') {
        transitionNames = !transitionNames;
      } else if (key == 'V') {
        placeNames = !placeNames;
      } else if (key == 'C' && Coloured()) {
        transitionColours = !transitionColours;
      } else if (key == 'F' && Coloured()) {
        placeColours = !placeColours;
      } else {
        // The key was echoed before it was checked; this wipes it from the screen again.
        dlg.TermText("\b \b");
      }
    }
    dlg.TermLn();
  }
  // The final state goes to the current output, after the displays inside the loop went to the
  // terminal.
  ShowNameOptions(dlg, forPlaces, forTransitions, false);
}

NodeWriteOptions NodeWriteOptionsFor(const NetOptions& options, bool isPlace) {
  NodeWriteOptions how;
  // Copied from the token type at the time of the call, so the result must be fetched again after
  // the options change.
  how.coloured = options.Coloured();
  how.isPlace = isPlace;
  how.withNames = isPlace ? options.placeNames : options.transitionNames;
  how.withMemberNames = isPlace ? options.placeColours : options.transitionColours;
  return how;
}

}  // namespace tirm
