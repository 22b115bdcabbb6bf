// The reachability and coverability test of a marking given by its number,
// typed in or read from a marking file, with traces to the states found.
#include "statespace/ReachabilityTest.h"

#include <algorithm>

#include "Session.h"
#include "netio/NodeValues.h"
#include "statespace/GraphAnalyses.h"
#include "statespace/GraphMenu.h"
#include "statespace/ReachabilityGraph.h"
#include "statespace/Symmetries.h"

namespace tirm {

namespace {

// Runs one reachability test as a dialogue with the user. A marking comes in by its number or by
// its token values and is looked up in the graph's store. If it is not there, a symmetric image of
// it is tried, and after that the markings that cover it. Each successful lookup leaves its states
// in states_, and the traces offered at the end lead to those. Markings are kept dense, one value
// per stored place, and are spread out by place number only for files and tables.
class ReachabilityDialogue {
 public:
  explicit ReachabilityDialogue(GraphAnalysisContext& ctx)
      : ctx_(ctx), s_(ctx.session), dlg_(ctx.session.dlg), store_(ctx.graph.store) {}

  void Run() {
    dlg_.OutText("Reachability test:");
    dlg_.OutLn();
    bool found = false;
    if (dlg_.AskYesNo("Do You know the number of the marking"))
      found = ByNumber();
    else
      found = ByValues();
    WriteMarkingRow("Places", MarkingNumber(), marking_);
    if (found) {
      Both("The marking is in the computed graph.");
      WriteStatesOfMarking();
    } else {
      Both("The marking is not in the computed graph.");
      // An equivalent marking counts as found, so the coverability test is then not offered.
      if (Symmetric()) found = EquivalentMarking();
    }
    if (!found && dlg_.AskYesNo("Coverability-Test")) {
      dlg_.OutText("Coverability test: ");
      // Images of the marking are worth testing only if the marking itself is not covered, and
      // only if the symmetries leave the initial state unchanged.
      if (!Coverability(marking_) && Symmetric() && s_.symmetries.InitialStateSymmetric() &&
          dlg_.AskYesNo("Check coverability of an equivalent marking"))
        EquivalentCoverability();
    }
    // Uses whatever states the last successful lookup left; when nothing was found the list is
    // empty and no question is asked.
    OfferTraces();
    dlg_.OutLn();
  }

 private:
  void Both(std::string_view text) { dlg_.BothText(text, true); }

  uint32_t MarkingNumber() const { return stored_; }

  // Place-number indexed values of the dense marking, and back.
  std::vector<uint32_t> ByPlaceNumber(const std::vector<uint32_t>& dense) const {
    std::span<const uint16_t> numbers = store_.PlaceNumbers();
    std::vector<uint32_t> values(numbers.empty() ? 1 : std::size_t{numbers.back()} + 1, 0);
    for (std::size_t i = 0; i < numbers.size(); ++i) values[numbers[i]] = dense[i];
    return values;
  }
  std::vector<uint32_t> Dense(const std::vector<uint32_t>& values) const {
    std::span<const uint16_t> numbers = store_.PlaceNumbers();
    std::vector<uint32_t> dense(numbers.size(), 0);
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (numbers[i] < values.size()) dense[i] = values[numbers[i]];
    return dense;
  }

  // Asks until a number from 1 to the count of markings is typed, so the result is always true. A
  // number outside this range gets a message; input that is no number is just asked for again.
  bool ByNumber() {
    const uint32_t count = store_.MarkingCount();
    uint32_t n = 0;
    for (;;) {
      dlg_.TermText("marking number = ");
      const Dialogue::Number answer = dlg_.ReadNumber();
      dlg_.TermLn();
      if (answer.ok && answer.value >= 1 && answer.value <= count) {
        n = answer.value;
        break;
      }
      if (answer.ok) dlg_.TermText(" not found", true);
    }
    stored_ = n;
    // Without time a state is its marking and both have the same number. With time several states
    // may share one marking.
    states_ = store_.Timed() ? store_.StatesWithMarking(n) : std::vector<StateNumber>{n};
    marking_.assign(store_.PlaceCount(), 0);
    store_.LoadMarking(n, marking_);
    if (dlg_.AskYesNo("Write the marking to a file")) {
      dlg_.TermText("Marking ");
      dlg_.OpenCategoryFile(false, true, CatMarking);
      const std::vector<uint32_t> values = ByPlaceNumber(marking_);
      WriteNodeValues(dlg_, s_.net, values, NodeSet(), static_cast<uint32_t>(values.size() - 1),
                      true);
      dlg_.CloseFiles(false, true);
    }
    return true;
  }

  bool ByValues() {
    GraphAnalysisState& st = ctx_.state;
    uint32_t category = CatMarking;
    std::vector<uint32_t> values;
    if (st.markingGiven && dlg_.AskYesNo("Test the same or a slightly modified marking")) {
      // Only the changes are typed: the previous values stay.
      values = st.lastMarking;
      category += AskNot;
    }
    NodeSet selection;
    const NodeValueTexts texts{"Write the marking to a file",
                               "token = ", "Please, give the token numbers (default = 0).",
                               "marking "};
    AskNodeValues(dlg_, s_.net, s_.options, values, category, selection, texts, 65535, 0, true);
    // Kept before the lookup, so that a marking that was not found can also be changed slightly
    // and tested again.
    st.lastMarking = values;
    st.markingGiven = true;
    marking_ = Dense(values);
    stored_ = store_.FindMarking(marking_);
    // Number 0 means not stored. The list of states stays empty, and the table row is labelled 0.
    if (stored_ == 0) return false;
    states_ = store_.StatesWithMarking(stored_);
    return true;
  }

  uint32_t Width() const { return ctx_.listing.PlaceColumnWidth(); }

  // A node table of one row, first on the terminal, then on the output.
  void WriteMarkingRow(std::string_view title, uint32_t label,
                       const std::vector<uint32_t>& marking) {
    const std::vector<uint32_t> values = ByPlaceNumber(marking);
    for (bool terminal : {true, false}) {
      // The previous target is put back after each pass; otherwise all later output would stay
      // where this loop sent it.
      const bool old = dlg_.RedirectToTerminal(terminal);
      // The header decides how many places fit on a line, and the row must use the same number to
      // stay under its columns.
      const uint32_t perLine =
          WriteNodeTableHeader(dlg_, s_.net, s_.options, title, "     :", Width(), true);
      WriteNodeTableRow(dlg_, s_.net, s_.options, title, "     :", Width(), values, 'S', true, 0,
                        label, perLine);
      dlg_.OutLn();
      dlg_.RedirectToTerminal(old);
    }
  }

  void WriteStatesOfMarking() {
    // Without time the marking number already names the state, so the list would say nothing new.
    if (!store_.Timed()) return;
    for (bool terminal : {true, false}) {
      const bool old = dlg_.RedirectToTerminal(terminal);
      dlg_.OutText("The marking is component of the states:");
      for (StateNumber s : states_) dlg_.OutNumber(s, 4);
      dlg_.OutLn();
      dlg_.RedirectToTerminal(old);
    }
  }

  bool Symmetric() const {
    return s_.options.symmetricalReduction && s_.symmetries.Status() == 'G';
  }

  // A stored image of the marking under a symmetry other than the identity.
  bool EquivalentMarking() {
    Both("Searching for an equivalent marking...");
    std::vector<uint32_t> image(marking_.size(), 0);
    uint32_t stored = 0;
    s_.symmetries.ForEachSymmetry(
        [&](std::span<const uint32_t> perm, uint32_t& failed) {
          // Place p of the image gets the tokens of place perm[p]: with the permutation {1, 0, 2}
          // the marking {4, 0, 1} becomes {0, 4, 1}.
          for (std::size_t p = 0; p < image.size(); ++p) image[p] = marking_[perm[p]];
          failed = SymmetryGroup::NoFailure;
          stored = store_.FindMarking(image);
          // False ends the enumeration at the first stored image, so that image still holds the
          // marking found when the table is written below.
          return stored == 0;
        },
        false);
    if (stored == 0) {
      Both("No equivalent marking found.");
      return false;
    }
    states_ = store_.StatesWithMarking(stored);
    Both("Equivalent marking found in the computed graph:");
    WriteMarkingRow("Places", stored, image);
    WriteStatesOfMarking();
    // A symmetry carries firing sequences over to firing sequences. This proves the given marking
    // reachable only if the symmetry leaves the initial state as it is.
    Both(s_.symmetries.InitialStateSymmetric()
             ? "By symmetry of the initial state the marking is reachable."
             : "Sorry, no conclusion on reachability possible!");
    return true;
  }

  void EquivalentCoverability() {
    Both("Checking markings equivalent with the given one:");
    std::vector<uint32_t> image;
    s_.symmetries.ForEachSymmetry(
        [&](std::span<const uint32_t> perm, uint32_t& failed) {
          failed = SymmetryGroup::NoFailure;
          SymmetryGroup::PermuteMarking(perm, marking_, image);
          // The label is 0 because the image has not been looked up as a stored marking.
          WriteMarkingRow("Places", 0, image);
          // An image that is not covered leads on to the next one unless the user interrupts;
          // after a covered one the user decides.
          if (!Coverability(image)) return !dlg_.UserInterrupt();
          return dlg_.AskYesNo("check more equivalent markings");
        },
        false);
  }

  // The covering markings, one after the other while the user wants more;
  // true when one was found.
  bool Coverability(const std::vector<uint32_t>& marking) {
    bool any = false;
    bool more = true;
    std::vector<uint32_t> covering(store_.PlaceCount(), 0);
    StateNumber s = 1;
    // Runs over states, not markings, so with time a marking shared by several states can be shown
    // more than once.
    for (; s <= store_.StateCount() && more; ++s) {
      const uint32_t m = store_.MarkingOf(s);
      if (!store_.StoredCoversVector(marking, m)) continue;
      store_.LoadMarking(m, covering);
      if (!any) {
        Both("The marking is coverable in the computed graph:");
        for (bool terminal : {true, false}) {
          const bool old = dlg_.RedirectToTerminal(terminal);
          WriteNodeTableHeader(dlg_, s_.net, s_.options, "Covers", "     :", Width(), true);
          dlg_.RedirectToTerminal(old);
        }
      }
      any = true;
      WriteCoveringRow(m, covering);
      // Each covering marking replaces the states of the one before, so the traces offered later
      // belong to the last one shown.
      states_ = store_.StatesWithMarking(m);
      more = dlg_.AskYesNo(" next ");
    }
    if (!any) {
      Both("The marking is not coverable in the computed graph!");
      return false;
    }
    dlg_.OutLn();
    // If more is still set, the loop ended by running out of states and not by the user's "no".
    if (more) Both("No more covering marking found.");
    return true;
  }

  void WriteCoveringRow(uint32_t m, const std::vector<uint32_t>& covering) {
    const std::vector<uint32_t> values = ByPlaceNumber(covering);
    // The header is written only once, before the first row, and its result is not kept, so the
    // places per line are worked out here. A line length of 80 and a width of 5 give 74 / 5 = 14,
    // less one is 13.
    const uint32_t perLine = (dlg_.LineLength() - 6) / Width() - 1;
    for (bool terminal : {true, false}) {
      const bool old = dlg_.RedirectToTerminal(terminal);
      WriteNodeTableRow(dlg_, s_.net, s_.options, "Covers", "     :", Width(), values, 'S', true, 0,
                        m, perLine);
      dlg_.RedirectToTerminal(old);
    }
    dlg_.TermLn();
  }

  void OfferTraces() {
    std::sort(states_.begin(), states_.end());
    bool first = true;
    for (StateNumber s : states_) {
      // A "no" here ends the offer for all remaining states, while a "no" to writing the trace
      // only moves on to the next state.
      if (!dlg_.AskYesNo(first ? "Do You wish to backtrack" : "Next")) return;
      first = false;
      const bool old = dlg_.RedirectToTerminal(true);
      WriteTraceTo(dlg_, s_.options, ctx_.listing, s);
      dlg_.RedirectToTerminal(old);
      if (!dlg_.AskYesNo("Write the trace")) continue;
      if (dlg_.AskYesNo("to a separate file")) {
        dlg_.TermText("Trace ");
        dlg_.OpenCategoryFile(false, true, CatTrace);
        WriteTraceTo(dlg_, s_.options, ctx_.listing, s);
        dlg_.CloseFiles(false, true);
      } else {
        WriteTraceTo(dlg_, s_.options, ctx_.listing, s);
      }
    }
  }

  GraphAnalysisContext& ctx_;
  Session& s_;
  Dialogue& dlg_;
  const GraphStore& store_;
  std::vector<uint32_t> marking_;  // dense
  uint32_t stored_ = 0;            // its MarkingNumber, 0 when not stored
  std::vector<StateNumber> states_;
};

}  // namespace

// Each test gets a new dialogue object, so no number or state list is left over from the test
// before. Only the last typed marking survives, in the context's state.
void ReachabilityTest(GraphAnalysisContext& ctx) {
  ReachabilityDialogue(ctx).Run();
}

void ReachabilityTests(GraphAnalysisContext& ctx) {
  do {
    ReachabilityTest(ctx);
  } while (ctx.session.dlg.AskYesNo("Once more"));
}

}  // namespace tirm
