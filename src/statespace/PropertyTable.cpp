// The property table: sentences, contradiction messages, derivations and the
// table display.
#include "statespace/PropertyTable.h"

#include <string>

namespace tirm {

namespace {

// Records what is known about a net as one character per entry, 'Y', 'N' or '?' for unknown, and
// draws the consequences of each new finding. SetProperty stores a value, has WriteSentence
// announce it, then calls Derive, whose rules call SetProperty again, so one finding can spread
// depth-first through the table. The rules read the shared entries as they stand at that moment,
// so the order of settings affects both the result and the printed sentences. ShowProperties
// prints the entries under abbreviated headings.
struct Sentence {
  bool has;  // "The net has " instead of "The net is "
  const char* subject;
};

// The sentence subject of each named entry; entries without one are null.
const Sentence* SentenceOf(int entry) {
  // Indexed directly by entry number, so the order of the rows matters and row 0 only fills the
  // unused index.
  static const Sentence sentences[28] = {
      {false, nullptr},
      {false, "subconservative."},
      {false, "statically conflict-free."},
      {true, "spontaneous transitions without pre-place and pre-condition."},
      {true, "spontaneous transitions without post-place and signal arc."},
      {true, "places without pre-transition but with post-transition."},
      {true, "places without post-transition but with pre-transition."},
      {false, "covered by semipositive P-invariants."},
      {false, "covered by semipositive T-invariants."},
      {false, "bounded."},
      {false, "structurally bounded."},
      {false, "reversible (resetable)."},
      {true, "dead reachable states."},
      {true, "bad reachable states."},
      {true, nullptr},  // dead transitions: built with the colour word
      {false, "dynamically conflict-free."},
      {false, "live."},
      {false, "live, if dead transitions are ignored."},
      {false, "live and bounded at the same state."},
      {false, "weakly live."},
      {false, "collectively live."},
      {false, nullptr},  // internal
      {false, "conservative."},
      {false, "marked."},
      {false, "marked with exactly one token."},
      {true, "nonempty clean trap."},
      {false, "covered by one minimal T-invariant."},
      {false, "safe."},
  };
  // The upper bound must match the last row of the array. The dead transitions row passes this
  // test although its subject is null, so a caller must handle that entry before it reads the
  // subject.
  if (entry < 1 || entry > 27 || entry == prop::PlainPlaceTransition) return nullptr;
  return &sentences[entry];
}

// The clean trap entry is worded the other way round: 'Y' gives "The net has no nonempty clean
// trap." and 'N' gives "has a". Elsewhere 'Y' adds nothing, and 'N' adds "no " after "has" or "not
// " after "is".
const char* NegationWord(int entry, char value, bool has) {
  if (entry == prop::CleanTrap) return value == 'Y' ? "no " : "a ";
  if (value == 'Y') return "";
  return has ? "no " : "not ";
}

}  // namespace

void PropertyTable::ResetEntries() {
  for (int e = 1; e < prop::Count; ++e) entries_[e] = '?';
}

// Silent and local: no sentence is written, and values derived earlier from this entry stay in the
// table.
void PropertyTable::SetEntryUnknown(int entry) {
  if (entry >= 1 && entry < prop::Count) entries_[entry] = '?';
}

void PropertyTable::WriteSentence(Dialogue& dlg, const NetOptions& options, int entry,
                                  char value) const {
  const Sentence* s = SentenceOf(entry);
  // An entry without a sentence is still stored and used for derivations; it is just not
  // announced.
  if (s == nullptr) return;
  std::string line = s->has ? "The net has " : "The net is ";
  line += NegationWord(entry, value, s->has);
  if (entry == prop::DeadTransitions) {
    line += "dead transition";
    if (options.Coloured()) line += " colour";
    line += "s at the initial marking.";
  } else {
    line += s->subject;
  }
  dlg.BothText(line, true);
}

void PropertyTable::SetProperty(Dialogue& dlg, const NetOptions& options, int entry, char value) {
  if (entry < 1 || entry >= prop::Count || (value != 'Y' && value != 'N')) return;
  const char old = entries_[entry];
  // This stops rules that imply each other. Live 'Y' sets DeadTransitions 'N' and then
  // LiveIgnoringDead 'Y', which sets Live 'Y' again and ends here.
  if (old == value) return;
  if (old != '?') {
    // A change of entry 9 from 'Y' to 'N' prints "Inconsistency: Reset of property 9 Y->N."; with
    // arc times it is reported as a plain reset with a possible cause.
    std::string text = options.arcTimed ? "Reset of property" : "Inconsistency: Reset of property";
    text += ' ';
    text += std::to_string(entry);
    text += ' ';
    text += old;
    text += "->";
    text += value;
    text += options.arcTimed ? " (maybe because time assignment has changed)." : ".";
    dlg.BothText(text, true);
    // Without the reset to '?', the repeated call would find the old value and enter this branch
    // again without end. Consequences of the old value are not withdrawn; they change only where
    // the new derivations contradict them.
    entries_[entry] = '?';
    SetProperty(dlg, options, entry, value);
    return;
  }
  // The value must be stored before Derive runs, since the nested calls test it.
  entries_[entry] = value;
  WriteSentence(dlg, options, entry, value);
  Derive(dlg, options, entry, value);
}

// The derivation rules, in their fixed order; each derived setting is a full
// SetProperty with derivations of its own.
void PropertyTable::Derive(Dialogue& dlg, const NetOptions& options, int entry, char value) {
  auto set = [&](int e, char v) { SetProperty(dlg, options, e, v); };
  auto is = [&](int e, char v) { return entries_[e] == v; };
  const bool yes = value == 'Y';
  switch (entry) {
    case prop::Subconservative:
      if (yes) {
        set(prop::StructurallyBounded, 'Y');
        if (is(prop::Conservative, 'N')) set(prop::Live, 'N');
        if (is(prop::MarkedWithOneToken, 'Y')) set(prop::Safe, 'Y');
      }
      break;
    case prop::StaticConflictFree:
      if (yes) set(prop::DynamicConflictFree, 'Y');
      break;
    case prop::CoveredByPInvariants:
      if (yes) set(prop::StructurallyBounded, 'Y');
      break;
    case prop::Bounded:
      if (yes) {
        if (is(prop::Live, 'Y')) {
          set(prop::CoveredByTInvariants, 'Y');
          set(prop::LiveAndBounded, 'Y');
        }
        // Boundedness is known here, so a failed conjunction can only be due to liveness.
        if (is(prop::LiveAndBounded, 'N')) set(prop::Live, 'N');
      } else {
        set(prop::StructurallyBounded, 'N');
        set(prop::LiveAndBounded, 'N');
        set(prop::CoveredByPInvariants, 'N');
        set(prop::Safe, 'N');
      }
      break;
    case prop::StructurallyBounded:
      if (yes) set(prop::Bounded, 'Y');
      break;
    case prop::Reversible:
      if (yes) {
        set(prop::DeadStates, 'N');
        // A rule with two premises has to be tested from both sides, as either may become known
        // last; the DeadTransitions case holds the counterpart.
        if (is(prop::DeadTransitions, 'N')) {
          set(prop::Live, 'Y');
          set(prop::CoveredByTInvariants, 'Y');
        }
      }
      break;
    case prop::DeadStates:
      if (yes) {
        set(prop::Live, 'N');
        set(prop::LiveAndBounded, 'N');
        set(prop::Reversible, 'N');
      }
      break;
    case prop::DeadTransitions:
      if (yes) {
        set(prop::Live, 'N');
      } else {
        if (is(prop::Reversible, 'Y')) set(prop::Live, 'Y');
        if (is(prop::Live, 'N')) set(prop::LiveIgnoringDead, 'N');
      }
      break;
    case prop::DynamicConflictFree:
      // The contrapositive of the StaticConflictFree rule, so a negative result travels back as
      // well.
      if (!yes) set(prop::StaticConflictFree, 'N');
      break;
    case prop::Live:
      if (yes) {
        set(prop::DeadTransitions, 'N');
        set(prop::DeadStates, 'N');
        set(prop::LiveIgnoringDead, 'Y');
        if (options.Coloured()) {
          set(prop::WeaklyLive, 'Y');
          set(prop::CollectivelyLive, 'Y');
        }
        if (is(prop::Bounded, 'Y')) {
          set(prop::LiveAndBounded, 'Y');
          set(prop::CoveredByTInvariants, 'Y');
        }
        if (is(prop::LiveAndBounded, 'N')) set(prop::Bounded, 'N');
      } else {
        set(prop::LiveAndBounded, 'N');
      }
      break;
    case prop::LiveIgnoringDead:
      if (yes) {
        if (is(prop::DeadTransitions, 'N')) set(prop::Live, 'Y');
      } else {
        set(prop::Live, 'N');
      }
      break;
    case prop::LiveAndBounded:
      if (yes) {
        set(prop::Live, 'Y');
        set(prop::Bounded, 'Y');
      } else {
        // If Live and Bounded are both 'Y' when the conjunction turns 'N', this line changes Live
        // to 'N' first, so the next test fails and Bounded keeps its value.
        if (is(prop::Bounded, 'Y')) set(prop::Live, 'N');
        if (is(prop::Live, 'Y')) set(prop::Bounded, 'N');
      }
      break;
    case prop::Conservative:
      if (yes) {
        set(prop::Subconservative, 'Y');
        set(prop::Bounded, 'Y');
        if (is(prop::MarkedWithOneToken, 'Y')) set(prop::Safe, 'Y');
      }
      break;
    case prop::Safe:
      if (yes) set(prop::Bounded, 'Y');
      break;
    default:
      break;
  }
}

void PropertyTable::ShowProperties(Dialogue& dlg, const NetOptions& options, bool secondRow,
                                   bool toTerminal) const {
  auto text = [&](std::string_view t) {
    if (toTerminal)
      dlg.TermText(t);
    else
      dlg.OutText(t);
  };
  auto line = [&] {
    if (toTerminal)
      dlg.TermLn();
    else
      dlg.OutLn();
  };
  auto entryRow = [&](int first, int last) {
    for (int e = first; e <= last; ++e) {
      // Four characters match the width of a heading, with the value in the second column.
      const char cell[4] = {' ', entries_[e], ' ', ' '};
      text(std::string_view(cell, 4));
    }
    line();
  };
  text("SCV SCF Ft0 tF0 Fp0 pF0 ");
  text("CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ");
  if (options.Coloured()) text("WL  CL");
  line();
  // Entries 19 and 20 are shown only for coloured nets, in step with the WL and CL headings.
  entryRow(1, options.Coloured() ? 20 : 18);
  // The second row has no headings and reads up to index 40, so the entry array must reach that
  // far.
  if (secondRow) entryRow(21, 40);
}

}  // namespace tirm
