// The firing session: show the state and its enabled steps, fire a step,
// go back, reset, write or read a marking.
#include "firing/TokenGame.h"

#include <algorithm>
#include <new>
#include <string>

#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"
#include "net/Net.h"
#include "netio/NetInput.h"
#include "netio/NodeValues.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

namespace {

// One state of the session's history.
struct HistoryRecord {
  // Kept so that going back can list the steps again without computing them anew.
  std::vector<StepNumber> steps;
  // Belongs to these steps: Fire hands it to FireStep together with the chosen number.
  uint32_t delay = 0;
  std::vector<uint32_t> marking;
  std::vector<uint32_t> clocks;
};

// Plays the token game one input at a time. Loop records a new state in history_, shows it, lists
// its steps and obeys one answer. While input is read, the last record describes the current state
// and marking_ and clocks_ are its working copy; the first record is the initial state. recompute_
// asks for a new record, redisplay_ for the place table. Run must prepare the firing before the
// first Loop and releases it after the last.
class FiringDialogue {
 public:
  FiringDialogue(Dialogue& dlg, NetOptions& options, Net& net, FiringContext& firing)
      : dlg_(dlg), options_(options), net_(net), firing_(firing) {}
  void Run();

 private:
  void WriteTitle();
  void WriteKeyHelp();
  bool Loop();
  bool PushState();
  void ShowState();
  void ShowSteps();
  void WritePrompt();
  // false when the loop is to be left
  bool HandleInput();
  void Fire(StepNumber n);
  void ReadMarking();
  void ReadMarkingFromTerminal();
  void ReadMarkingFromFile();
  void GoBack(bool toStart);
  void WriteMarking();
  void SetCurrent(std::span<const uint32_t> marking, std::span<const uint32_t> clocks);
  void WritePlaceTable();
  bool DiamondApplicable() const;
  void ShowDiamondSteps();
  bool StubbornApplicable();
  void ShowStubbornSteps(bool construct);
  bool ExplainStubborn(StepList& list);

  Dialogue& dlg_;
  NetOptions& options_;
  Net& net_;
  FiringContext& firing_;
  std::vector<HistoryRecord> history_;
  std::vector<uint32_t> marking_, clocks_;
  uint32_t placeWidth_ = 2;
  uint32_t transitionWidth_ = 2;
  // Both flags start as true, so the first pass records and shows the initial state.
  bool recompute_ = true;
  bool redisplay_ = true;
};

void FiringDialogue::WriteTitle() {
  const char* title = "Fire maximal steps";
  // Arc times are asked first, so the letter of the firing rule matters only without them.
  if (options_.arcTimed)
    title = "Fire earliest maximal steps";
  else if (options_.firingRule == 'S')
    title = "Fire maximal single spontaneous transition steps";
  else if (options_.firingRule == 'D')
    title = "Fire maximal steps w.r.t. diamond property";
  dlg_.BothText(title, true);
}

void FiringDialogue::WriteKeyHelp() {
  dlg_.TermText("<R>: Reset to the initial state              <B>: Back to the previous state",
                true);
  dlg_.TermText("<W>: Write the actual marking to a file      <Q>: Quit", true);
  if (StubbornApplicable()) {
    dlg_.TermText("<S>: Show the stubborn set used by the stubborn reduced reachability graph",
                  true);
    dlg_.TermText("<C>: Show Construction of the stubborn set   <M>: read actual Marking", true);
    if (options_.EffectiveRule() == 'S')
      dlg_.TermText("<A>: Toggle the use of Approximation during the stubborn set computation",
                    true);
  }
  if (DiamondApplicable()) dlg_.TermText("<D>: Show the Diamond reduced firing list", true);
}

// The diamond-reduced list can be shown when the reduction exists for the
// rule and options of the net.
bool FiringDialogue::DiamondApplicable() const {
  return options_.EffectiveRule() == 'N' && !options_.synchros && !options_.arcTimed &&
         !options_.priorities && firing_.Extensions().HasDiamondTables();
}

void FiringDialogue::ShowDiamondSteps() {
  dlg_.BothText("", true);
  std::vector<StepNumber> steps;
  uint32_t delay = 0;
  // Both settings hold for this one computation and are taken back before the check below, so that
  // the next list of the session is unreduced again.
  firing_.SetDiamondRequest(true);
  firing_.SetSortForDisplay(true);
  firing_.ComputeEnabledSteps(marking_, clocks_, steps, delay);
  firing_.SetSortForDisplay(false);
  firing_.SetDiamondRequest(false);
  // The computation can end the firing, and then there is no list to show.
  if (!firing_.FiringInitialised()) return;
  dlg_.BothText("Set of enabled steps with diamond reduction:", false);
  for (StepNumber n : steps)
    firing_.Steps().WriteStep(dlg_, true, options_.transitionNames, options_.transitionColours, n,
                              transitionWidth_);
}

// The stubborn commands are offered while the reduction can be used for
// the net and has not broken down.
bool FiringDialogue::StubbornApplicable() {
  const StubbornSets& s = StubbornOf(firing_);
  return StubbornSets::Applicable(options_) && (s.InForce() || s.Requested());
}

bool FiringDialogue::ExplainStubborn(StepList& list) {
  FiringReductions& r = ReductionsOf(firing_);
  bool toFile = false;
  if (dlg_.AskYesNo("write to a separate file")) {
    dlg_.TermText("Stubborn construction ");
    // Stays false when no file was opened; the construction then goes to the current output, which
    // must not be closed below.
    toFile = (dlg_.OpenCategoryFile(false, true, CatGraph) & OutputFileOpen) != 0;
  }
  const bool ok =
      r.stubborn.ExplainSteps(firing_, r.diamonds, marking_, list, options_.transitionNames);
  if (toFile) dlg_.CloseFiles(false, true);
  return ok;
}

void FiringDialogue::ShowStubbornSteps(bool construct) {
  dlg_.TermLn();
  dlg_.OutLn();
  FiringReductions& r = ReductionsOf(firing_);
  // A goal left from a minimal-path search would otherwise influence the set shown here.
  r.stubborn.ClearGoal();
  StepList list;
  bool ok = false;
  if (construct) {
    dlg_.BothText("Construction of the stubborn set used by the stubborn set method:", true);
    ok = ExplainStubborn(list);
    dlg_.TermLn();
    dlg_.OutLn();
  } else {
    ok = r.stubborn.Steps(firing_, r.diamonds, marking_, list);
  }
  // Steps can fail, and the reduction can drop out of force during the call; in both cases the
  // list is not shown.
  if (!ok || !r.stubborn.InForce()) return;
  std::vector<StepNumber> numbers;
  for (uint32_t i = 0; i < list.Size(); ++i) {
    // The stubborn search yields steps as sets of transitions, while WriteStep wants numbers, so
    // each step is stored first. A step that gets number 0 is left out.
    const StepNumber n = firing_.Steps().StoreStep(list[i]);
    if (n != 0) numbers.push_back(n);
  }
  std::stable_sort(numbers.begin(), numbers.end());
  dlg_.BothText("Set of enabled steps used by the stubborn set method:", false);
  for (StepNumber n : numbers) {
    // Written twice, first to the terminal and then to the current output.
    firing_.Steps().WriteStep(dlg_, true, options_.transitionNames, options_.transitionColours, n,
                              transitionWidth_);
    firing_.Steps().WriteStep(dlg_, false, options_.transitionNames, options_.transitionColours, n,
                              transitionWidth_);
  }
}

void FiringDialogue::Run() {
  dlg_.SetPaging(true);
  WriteTitle();
  firing_.PrepareFiring(net_);
  // This way out comes before the requests are changed, so releasing the firing and ending the
  // paging is enough.
  if (!firing_.FiringInitialised()) {
    dlg_.TermText("No firing possible", true);
    firing_.ReleaseFiring();
    dlg_.SetPaging(false);
    return;
  }
  // With both requests off the session lists the steps without these reductions; the commands D, S
  // and C show the reduced lists on their own. The diamond request is saved because it is put back
  // at the end.
  firing_.SetStubbornRequest(false);
  const bool diamondRequest = firing_.DiamondRequest();
  firing_.SetDiamondRequest(false);
  options_.NameOptionsDialogue(dlg_, false, true);
  WriteKeyHelp();
  // The columns are as wide as the largest place or transition number needs.
  placeWidth_ = Dialogue::NumberWidth(net_.LargestNumber(true));
  transitionWidth_ = Dialogue::NumberWidth(net_.LargestNumber(false));
  // From here on the session works on its own copies, and SetCurrent writes changes back to the
  // net.
  firing_.ReadStateFromNet(marking_, clocks_);
  while (Loop()) {
  }
  history_.clear();
  // the net gets back the state it had before the session, also when the
  // step computation gave up
  firing_.ReleaseFiring();
  firing_.SetDiamondRequest(diamondRequest);
  dlg_.SetPaging(false);
}

bool FiringDialogue::Loop() {
  dlg_.TermLn();
  // Set at the start, after firing and after reading a marking. Going back leaves it false,
  // because the record uncovered in history_ already holds its steps.
  if (recompute_) {
    if (!PushState()) return false;
    recompute_ = false;
    redisplay_ = true;
  }
  // Skipped after a command that leaves the state as it is; the steps and the prompt come again in
  // any case.
  if (redisplay_) ShowState();
  ShowSteps();
  WritePrompt();
  return HandleInput();
}

bool FiringDialogue::PushState() {
  HistoryRecord record;
  firing_.SetSortForDisplay(true);
  const bool ok = firing_.ComputeEnabledSteps(marking_, clocks_, record.steps, record.delay);
  firing_.SetSortForDisplay(false);
  // False travels through Loop to Run, which ends the session and releases the firing.
  if (!ok) {
    dlg_.TermText("No space available", true);
    return false;
  }
  try {
    // Copies, since marking_ and clocks_ change with the next step while the record must keep this
    // state for GoBack.
    record.marking = marking_;
    record.clocks = clocks_;
    history_.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    firing_.ReleaseFiring();
    dlg_.TermText("No space available", true);
    return false;
  }
  return true;
}

// The state as the net holds it: the place numbers, the token loads and with
// arc times the clock positions.
void FiringDialogue::WritePlaceTable() {
  // The header works out how many columns fit, and the rows below take over that number so that
  // their breaks fall at the same places.
  const uint32_t perLine =
      WriteNodeTableHeader(dlg_, net_, options_, " PL:", "   :", placeWidth_, true);
  WriteNodeTableRow(dlg_, net_, options_, " MA", "   :", placeWidth_, {}, 'M', true, 0, 0, perLine);
  if (firing_.Timed())
    WriteNodeTableRow(dlg_, net_, options_, " CP", "   :", placeWidth_, {}, 'P', true, 0, 0,
                      perLine);
}

void FiringDialogue::ShowState() {
  // The table writer knows only the current output, so that is turned to the terminal for the
  // first copy and then set back.
  const bool old = dlg_.RedirectToTerminal(true);
  WritePlaceTable();
  // on the terminal the step list starts on a line of its own
  if (!firing_.Timed()) dlg_.TermLn();
  dlg_.RedirectToTerminal(old);
  // If the output is the terminal, the table is already there and a second copy would repeat it.
  if (!dlg_.OutputIsTerminal()) WritePlaceTable();
  if (!firing_.Timed()) return;
  const uint32_t delay = history_.back().delay;
  // Infinite means that no waiting time makes a transition fire from this state.
  if (delay == InfiniteDelay) {
    dlg_.BothText(" Delay = oo", true);
    return;
  }
  dlg_.BothText(" Delay =", false);
  dlg_.TermNumber(delay, 1);
  if (!dlg_.OutputIsTerminal()) dlg_.OutNumber(delay, 1);
  dlg_.BothText("", true);
}

void FiringDialogue::ShowSteps() {
  const auto& steps = history_.back().steps;
  if (steps.empty()) {
    dlg_.BothText(" no spontaneous transition has concession!", false);
  } else {
    dlg_.TermText("enabled steps:");
    for (StepNumber n : steps)
      firing_.Steps().WriteStep(dlg_, true, options_.transitionNames, options_.transitionColours, n,
                                transitionWidth_);
  }
  dlg_.BothText("", true);
}

void FiringDialogue::WritePrompt() {
  dlg_.TermText("<q>uit | <b>ack | <r>eset | <w>rite | <m>arking");
  if (StubbornApplicable()) {
    if (options_.EffectiveRule() == 'S') {
      dlg_.TermText(" | ");
      if (StubbornOf(firing_).Approximation()) dlg_.TermText("no ");
      dlg_.TermText("<a>pprox stubborn");
    }
    dlg_.TermLn();
    dlg_.TermText("<s>tubborn set | <c>onstruct stubborn set");
  }
  if (DiamondApplicable()) dlg_.TermText(" | <d>iamond reduction");
  dlg_.TermLn();
  dlg_.TermText("step nr >>");
}

bool FiringDialogue::HandleInput() {
  // One call reads both kinds of answer: digits give ok and a value, whereas a command letter
  // gives not ok and arrives as the terminator.
  const Dialogue::Number number = dlg_.ReadNumber();
  const auto& steps = history_.back().steps;
  // An empty line fires the first step of the list. Without steps it goes on to the switch,
  // matches no command and changes nothing.
  if (!number.ok && !steps.empty() && number.terminator == EOL) {
    dlg_.TermNumber(steps.front(), 5);
    Fire(steps.front());
    return true;
  }
  if (number.ok) {
    // Only numbers listed for the current state are fired; a step known from another state is
    // refused.
    if (std::find(steps.begin(), steps.end(), number.value) != steps.end())
      Fire(number.value);
    else
      dlg_.TermText(" no concession");
    return true;
  }
  // Cleared before the switch, because ReadMarking and GoBack set the flags they need again.
  recompute_ = redisplay_ = false;
  switch (UpperLetter(number.terminator)) {
    case '@':
    case 'Q':
      dlg_.TermLn();
      return false;
    case 'M':
      ReadMarking();
      break;
    case 'B':
      GoBack(false);
      break;
    case 'R':
      GoBack(true);
      break;
    case 'W':
      WriteMarking();
      break;
    case 'D':
      if (DiamondApplicable()) ShowDiamondSteps();
      break;
    case 'S':
      if (StubbornApplicable()) ShowStubbornSteps(false);
      break;
    case 'C':
      if (StubbornApplicable()) ShowStubbornSteps(true);
      break;
    case 'A':
      if (StubbornApplicable() && options_.EffectiveRule() == 'S')
        StubbornOf(firing_).ToggleApproximation();
      break;
    default:
      break;
  }
  return true;
}

void FiringDialogue::SetCurrent(std::span<const uint32_t> marking,
                                std::span<const uint32_t> clocks) {
  marking_.assign(marking.begin(), marking.end());
  clocks_.assign(clocks.begin(), clocks.end());
  // The net must follow each change, since the place table is written from the net and not from
  // marking_.
  firing_.WriteStateToNet(marking_, clocks_);
  // Derived from the marking, so it has to be renewed after each change of it.
  firing_.ComputeConditionBag(marking_);
}

void FiringDialogue::Fire(StepNumber n) {
  // FireStep works on copies, and SetCurrent then takes the outcome over into the session and the
  // net together.
  std::vector<uint32_t> marking = marking_;
  std::vector<uint32_t> clocks = clocks_;
  // The delay is that of the last record, so a step must be fired before another state is pushed.
  firing_.FireStep(n, history_.back().delay, marking, clocks);
  SetCurrent(marking, clocks);
  recompute_ = true;
  dlg_.TermLn();
  dlg_.OutText("fired step:");
  firing_.Steps().WriteStep(dlg_, false, options_.transitionNames, options_.transitionColours, n,
                            transitionWidth_);
  dlg_.OutLn();
}

void FiringDialogue::GoBack(bool toStart) {
  redisplay_ = true;
  // The current state has a record too, so a single one means that there is nothing to go back to.
  if (history_.size() <= 1) {
    dlg_.BothText("at initial state", false);
    return;
  }
  if (toStart) {
    dlg_.BothText("reset to the initial state", false);
    // Keeps the first record only, the initial state; the steps in between cannot be reached
    // again.
    history_.resize(1);
  } else {
    // Drops the current state; the record below it becomes the current one, steps and delay
    // included.
    history_.pop_back();
    dlg_.BothText("previous state", false);
  }
  SetCurrent(history_.back().marking, history_.back().clocks);
}

void FiringDialogue::ReadMarking() {
  dlg_.TermText("Marking ");
  const uint32_t open = dlg_.OpenCategoryFile(true, false, CatMarking);
  // Without an input file the marking is asked for at the terminal.
  if ((open & InputFileOpen) == 0) {
    ReadMarkingFromTerminal();
  } else {
    ReadMarkingFromFile();
    // The name is fetched while the file is still open.
    const std::string name = dlg_.InputName();
    dlg_.CloseFiles(true, false);
    dlg_.OutText("Marking read from ");
    dlg_.OutText(name);
  }
  // a place left without tokens starts its clock again
  for (std::size_t p = 0; p < clocks_.size(); ++p)
    if (marking_[p] == 0) clocks_[p] = 0;
  // Temporary copies are passed because SetCurrent assigns to marking_ and clocks_, and a vector
  // must not be assigned from a range of its own elements.
  SetCurrent(std::vector<uint32_t>(marking_), std::vector<uint32_t>(clocks_));
  // The marking read becomes a new record on top of the history, so B leads back to the state
  // before it.
  recompute_ = true;
}

void FiringDialogue::ReadMarkingFromTerminal() {
  dlg_.TermText("Please, give the new marking", true);
  const auto& index = firing_.Compiled().placeIndex;
  for (;;) {
    const NodeChoice choice = AskNode(dlg_, net_, options_, true, options_.Coloured());
    // An answer that names no node ends the input; places not mentioned keep their tokens.
    if (!choice.Found() || choice.node == NoNode) break;
    dlg_.TermText("  ");
    dlg_.TermText("   token load = ");
    const Dialogue::Number load = dlg_.ReadNumber();
    // An unreadable load or a place without a dense index leaves the marking alone, and the next
    // place is asked for.
    if (load.ok && choice.node < index.size() && index[choice.node] != NoIndex)
      marking_[index[choice.node]] = load.value;
    dlg_.TermLn();
  }
}

void FiringDialogue::ReadMarkingFromFile() {
  const auto& index = firing_.Compiled().placeIndex;
  for (;;) {
    const Dialogue::Number place = dlg_.ReadNumber();
    // The closing @ or a terminator of 0 is the regular end; the other ways out of the loop report
    // a wrong file.
    if (!place.ok && (place.terminator == '@' || place.terminator == 0)) return;
    const bool known = place.ok && place.value < index.size() && index[place.value] != NoIndex;
    if (!known || place.terminator != ':') break;
    const Dialogue::Number load = dlg_.ReadNumber();
    if (!load.ok || (load.terminator != ';' && load.terminator != '*')) break;
    // Takes effect at once, so the lines before a faulty one stay in force. The line "7: 2;" gives
    // place 7 two tokens, and the rest of the line is skipped.
    marking_[index[place.value]] = load.value;
    dlg_.SkipLine();
  }
  dlg_.TermText(" wrong file", true);
}

void FiringDialogue::WriteMarking() {
  dlg_.TermLn();
  dlg_.TermText("Marking ");
  const uint32_t open = dlg_.OpenCategoryFile(false, true, CatMarking);
  if ((open & OutputFileOpen) == 0) {
    dlg_.CloseFiles(false, true);
    return;
  }
  const auto& numbers = firing_.Compiled().placeNumbers;
  // Places with no tokens are written as well. That matters when the file is read back, because
  // ReadMarkingFromFile does not touch places that are not listed.
  for (std::size_t p = 0; p < numbers.size(); ++p) {
    dlg_.OutNumber(numbers[p], 3);
    dlg_.OutChar(':');
    dlg_.OutNumber(marking_[p], 4);
    dlg_.OutChar(';');
    dlg_.OutLn();
  }
  // The mark at which ReadMarkingFromFile stops.
  dlg_.OutChar('@');
  dlg_.OutLn();
  const std::string name = dlg_.OutputName();
  dlg_.CloseFiles(false, true);
  dlg_.OutText("Marking written to ");
  dlg_.OutText(name);
}

}  // namespace

void FireSession(Dialogue& dlg, NetOptions& options, Net& net, FiringContext& firing) {
  FiringDialogue(dlg, options, net, firing).Run();
}

}  // namespace tirm
