// The editor's menus: the loop over the main editor menu and the submenus
// that hand over to the operations.

#include "editor/EditorMenus.h"

#include <string_view>

#include "editor/ChangeOperations.h"
#include "editor/Composition.h"
#include "editor/DeleteOperations.h"
#include "editor/StructuralChecks.h"
#include "netio/Colours.h"
#include "netio/NetFile.h"

namespace tirm {

namespace {

// Shared refusal texts: the submenus and NeedsPlacesAndTransitions use them when the net lacks the
// nodes an operation needs.
constexpr std::string_view NoNet = "no net present!";
constexpr std::string_view OnlyPlaces = "only places present!";
constexpr std::string_view OnlyTransitions = "only transitions present!";

void Lines(Dialogue& dlg, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) dlg.TermText(line, true);
}

// The prompt, one character (upper case) and the end of the terminal line.
char MenuKey(Dialogue& dlg, std::string_view prompt) {
  dlg.TermText(prompt);
  const char key = UpperLetter(dlg.ReadChar());
  dlg.TermLn();
  return key;
}

void Heading(Dialogue& dlg, std::string_view text) {
  dlg.OutText(text);
  dlg.OutLn();
}

char EditorMenuKey(Dialogue& dlg) {
  dlg.TermText("Do You want to", true);
  Lines(dlg, {"     Quit the editing process.....................Q",
              "     execute Input operations.....................I",
              "     execute Output operations....................O",
              "     Change something in the current net..........C",
              "     Delete something in the current net..........D",
              "     check the EFC property.......................E",
              "     Search for signal circuits...................S",
              "     Test connectedness of the current net........T",
              "     decompose or Merge...........................M"});
  const char key = MenuKey(dlg, "edit> ");
  if (key == 'R') return 'I';
  if (key == 'W') return 'O';
  return key;
}

// S, T and E: the guards, then the check.
void StructuralCheck(Editor& ed, char key) {
  if (ed.Empty()) return ed.dlg.TermText(NoNet, true);
  if (!ed.HasTransitions()) return ed.dlg.TermText(OnlyPlaces, true);
  // Signals link transitions to transitions, so this search is settled before the test for places.
  // Connectedness and the EFC check need both kinds and come after it.
  if (key == 'S') {
    SearchSignalCircuits(ed);
  } else if (!ed.HasPlaces()) {
    ed.dlg.TermText(OnlyTransitions, true);
  } else if (key == 'T') {
    TestConnectedness(ed);
  } else {
    CheckExtendedFreeChoice(ed);
  }
}

// --- input menu

bool ClearOldNet(Editor& ed) {
  // An empty net needs no question. When the user answers No, the net stays as it is and the
  // caller must not read a new one over it.
  if (ed.Empty()) return true;
  if (!ed.dlg.AskYesNo("Delete the old net")) return false;
  ClearEditedNet(ed);
  return true;
}

void InputColouredNodeAfterLast(Editor& ed, bool isPlace) {
  ColourInputCounters counters;
  // New nodes are numbered from one above the largest number of their kind: if the largest place
  // is 12, the next is 13. Both counters are set whichever kind is being entered.
  counters.nextPlace = ed.net.LargestNumber(true) + 1;
  counters.nextTransition = ed.net.LargestNumber(false) + 1;
  const AggregateList& list = ed.net.Coloured(isPlace);
  // The number of the last coloured node in the list, or 0 when there is none yet, tells
  // InputColouredNode where to continue.
  uint32_t last = list.empty() ? 0 : list.back()->number;
  InputColouredNode(ed.dlg, ed.net, ed.options, isPlace, counters, last);
}

void InputOneNode(Editor& ed) {
  Heading(ed.dlg, "Input of a net node");
  const bool place = ed.dlg.AskYesNo("Insert a place");
  if (!ed.Coloured()) {
    InputNode(ed.dlg, ed.net, place);
  } else if (place) {
    InputColouredNodeAfterLast(ed, true);
  } else {
    ed.dlg.TermText("Please, make sure that all places exist to ", true);
    ed.dlg.TermText("which the new transition will be connected.", true);
    // The confirmation is asked only if coloured places exist. Without them the hint above is all
    // the user sees, and nothing is inserted.
    if (ed.HasPlaces() && ed.dlg.AskYesNo("ok")) InputColouredNodeAfterLast(ed, false);
  }
}

// True when the editor ends.
bool InputMenu(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Input Menue:", true);
  Lines(dlg, {"   Read a net from a File.......................F",
              "   Read a net from the Terminal.................T",
              "   Read a Node from the terminal................N"});
  // The arc entry is hidden for an empty net, but its key can still be typed, so the case below
  // tests for emptiness again.
  if (!ed.Empty()) dlg.TermText("   Read an Arc from the terminal................A", true);
  switch (MenuKey(dlg, "read> ")) {
    case 'Q':
      // Ends the whole editor, not just this menu, and skips both NetCheck and the question about
      // a fragmented net in QuitEditor. It is also the way out for an empty net, for which EditNet
      // opens this menu directly.
      return true;
    case 'T':
      // A refusal leaves the switch, so the old net still goes through NetCheck below.
      if (!ClearOldNet(ed)) break;
      if (ed.Coloured()) {
        InputColouredNet(dlg, ed.net, ed.options);
      } else {
        InputSESystem(dlg, ed.net, ed.options);
      }
      break;
    case 'F':
      if (!ClearOldNet(ed)) break;
      dlg.OutText("New ");
      dlg.TermText("Net");
      ReadNet(dlg, ed.net, ed.options, ed.NetCode(), true);
      break;
    case 'N':
      InputOneNode(ed);
      break;
    case 'A':
      if (ed.Empty()) break;
      // The guard prints its own reason when a kind is lacking, so no heading or further message
      // is needed here.
      if (NeedsPlacesAndTransitions(ed)) {
        Heading(dlg, "Input of arcs");
        ChangeArc(ed);
      }
      break;
    default:
      break;
  }
  // Reached by every choice except Q, including unknown keys. The result is not used: here the
  // call serves only to tell the user about a fragment.
  NetCheck(ed);
  return false;
}

// --- output menu

void OutputMenu(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Output Menue:", true);
  Lines(dlg, {"   Write the net to a File......................F",
              "   Write the net to the Terminal................T"});
  const char key = MenuKey(dlg, "write>");
  // Any other key returns silently to the main menu, before the state of the net is looked at.
  if (key != 'F' && key != 'T') return;
  if (ed.Empty()) return dlg.TermText(NoNet, true);
  if (key == 'F') {
    const bool select = dlg.AskYesNo("Select places");
    WriteNet(dlg, ed.net, ed.options, select, NodeSet{}, ed.NetCode());
  } else {
    NetInfoMenu(dlg, ed.net, ed.options);
  }
}

// --- change menu

void ChangeMenu(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const NetOptions& o = ed.options;
  dlg.TermText("Change Menue:", true);
  Lines(dlg, {"   change the Multiplicity of an arc............M",
              "   change Condition arcs........................C",
              "   change Signal arcs...........................S",
              "   change signal Handling.......................H"});
  // Only the entries that the net's options allow are listed. The matching cases test the options
  // again, since a key can be typed without being listed.
  if (o.greediness) dlg.TermText("   change Greedyness............................G", true);
  if (o.priorities) dlg.TermText("   change Priorities............................P", true);
  if (o.arcTimed) dlg.TermText("   change Initial clock positions...............I", true);
  Lines(dlg, {"   change the Token load (marking)..............T",
              "   change nUmbers...............................U",
              "   change Names.................................N"});
  const char key = MenuKey(dlg, "change> ");
  if (ed.Empty()) return dlg.TermText(NoNet, true);
  // Arcs and conditions join places with transitions and so need both kinds, while signals,
  // greediness and priorities need transitions only. An entry whose guard fails does nothing and
  // writes no heading.
  const bool both = ed.HasPlaces() && ed.HasTransitions();
  const bool transitions = ed.HasTransitions();
  switch (key) {
    case 'M':
      if (both) {
        Heading(dlg, "Change Multiplicities: ");
        ChangeArc(ed);
      }
      break;
    case 'C':
      if (both) {
        Heading(dlg, "Change Condition arcs: ");
        ChangeConditions(ed);
      }
      break;
    case 'S':
      if (transitions) {
        Heading(dlg, "Change Signals: ");
        ChangeSignals(ed);
      }
      break;
    case 'H':
      if (transitions) {
        Heading(dlg, "Change Signal Handling: ");
        ChangeSignalHandling(ed);
      }
      break;
    case 'G':
      if (o.greediness && transitions) {
        Heading(dlg, "Change Greedyness of transitions:");
        ChangeGreediness(ed);
      }
      break;
    case 'P':
      if (o.priorities && transitions) {
        Heading(dlg, "Change Priorities:");
        // Priorities, initial times and token loads share ChangeValues; the kind passed in selects
        // which value is edited.
        ChangeValues(ed, ValueKind::Priority);
      }
      break;
    case 'I':
      if (o.arcTimed) {
        Heading(dlg, "Change Initial times: ");
        ChangeValues(ed, ValueKind::InitialTime);
      }
      break;
    case 'T':
      if (ed.HasPlaces()) {
        Heading(dlg, "Change Marking: ");
        ChangeValues(ed, ValueKind::TokenLoad);
      }
      break;
    case 'U':
      // Numbers and names belong to either kind of node, so a net that is not empty is condition
      // enough.
      Heading(dlg, "Change Numbers: ");
      ChangeNumbers(ed);
      break;
    case 'N':
      Heading(dlg, "Change Names:");
      ChangeNames(ed);
      break;
    default:
      break;
  }
}

// --- delete menu

void DeleteMenu(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  // Both flags are taken once, before the menu is shown, and stay valid up to the switch because
  // nothing changes the net in between. They decide which lines are listed as well as which keys
  // are obeyed.
  const bool places = ed.HasPlaces();
  const bool transitions = ed.HasTransitions();
  dlg.TermText("Delete Menue:", true);
  Lines(dlg, {"   Delete the net Totally.......................T",
              "   Delete a Node................................N"});
  if (ed.Coloured()) {
    Lines(dlg, {"   Delete a Colour..............................C",
                "   Delete all Isolated colours..................I"});
    if (places && transitions)
      dlg.TermText("   Delete all input- or output-Arcs.............A", true);
  } else {
    dlg.TermText("   Delete all Isolated nodes....................I", true);
  }
  if (transitions) dlg.TermText("   Reduce forced transitions....................R", true);
  const char key = MenuKey(dlg, "delete>");
  if (ed.Empty()) return dlg.TermText(NoNet, true);
  switch (key) {
    case 'T':
      Heading(dlg, "Net deleted");
      ClearEditedNet(ed);
      break;
    case 'N':
      Heading(dlg, "Delete a node:");
      DeleteNodeDialogue(ed);
      break;
    case 'I':
      // Has no Heading call because DeleteIsolatedNodes writes its own first line.
      DeleteIsolatedNodes(ed);
      break;
    case 'C':
      // With black tokens this key is ignored, as there are no colours to delete; the menu did not
      // list it either.
      if (!ed.Coloured()) break;
      Heading(dlg, "Delete a colour:");
      DeleteColours(ed);
      break;
    case 'A':
      // Repeats the condition under which the entry was listed. DeleteNodeArcs looks only at
      // coloured nodes, so it has nothing to work on with black tokens.
      if (ed.Coloured() && places && transitions) DeleteNodeArcs(ed);
      break;
    case 'R':
      if (!transitions) break;
      Heading(dlg, "Reduce forced transitions:");
      ReduceForcedTransitions(ed);
      break;
    default:
      // An unknown key leaves without the net check. The keys handled above all reach it, even
      // when their own guard stopped the operation.
      return;
  }
  // A deletion can take away the last node of one kind, for example the only transition, and the
  // user is then told that just a fragment is left.
  NetCheck(ed);
}

// --- composition menu

void CompositionMenu(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Composition Menue:", true);
  Lines(dlg, {"   node Doubling................................D",
              "   merge two nOdes..............................O",
              "   merge two Nets...............................N",
              "   deCompose the net............................C"});
  const char key = MenuKey(dlg, "compose> ");
  if (ed.Empty()) return dlg.TermText(NoNet, true);
  switch (key) {
    case 'C':
      Decompose(ed);
      break;
    case 'D':
      dlg.OutText("Double a node: ");
      dlg.OutLn();
      DoubleNode(ed);
      break;
    case 'N':
      MergeNets(ed);
      break;
    case 'O':
      MergeNodes(ed);
      break;
    default:
      // As in the delete menu, only a known key goes on to the net check.
      return;
  }
  NetCheck(ed);
}

// Q: a fragment of a net (places only or transitions only) may be dropped.
// True when the editor ends.
bool QuitEditor(Editor& ed) {
  // The two answers are equal when both kinds are present or the net is empty, and the editor then
  // ends without a question. Places without transitions, or the reverse, give unequal answers and
  // lead to the prompt.
  if (ed.HasPlaces() == ed.HasTransitions()) return true;
  // Answering No keeps the fragment and returns to the editor menu, so the missing kind can still
  // be added.
  if (!ed.dlg.AskYesNo("Delete the fragmented net")) return false;
  ClearEditedNet(ed);
  return true;
}

// One choice of the editor menu; true when the editor ends.
bool RunChoice(Editor& ed, char choice) {
  // Only Q and the input menu can end the editor; every other choice, known or not, returns to the
  // menu.
  switch (choice) {
    case 'Q':
      return QuitEditor(ed);
    case 'S':
    case 'T':
    case 'E':
      StructuralCheck(ed, choice);
      return false;
    case 'I':
      return InputMenu(ed);
    case 'O':
      OutputMenu(ed);
      return false;
    case 'C':
      ChangeMenu(ed);
      return false;
    case 'D':
      DeleteMenu(ed);
      return false;
    case 'M':
      CompositionMenu(ed);
      return false;
    default:
      return false;
  }
}

}  // namespace

uint32_t Editor::NetCode() const {
  return NetCategory(options);
}

std::string_view KindPrefix(bool isPlace) {
  return isPlace ? "Place " : "Transition ";
}

void OutNodeRef(Dialogue& dlg, const Node& node, bool coloured, bool toTerminal) {
  // One helper writes all the numbers, so the reference has the same form on the terminal and on
  // the output; only the call and its width argument differ.
  auto number = [&](uint32_t n) {
    if (toTerminal)
      dlg.TermNumber(n, 0);
    else
      dlg.OutNumberFit(n, 1);
  };
  // Without the coloured flag the coloured node is ignored, and a node that has none is shown by
  // its own number in either case. Otherwise the second colour of coloured node 3 appears as 3;2.
  const Aggregate* agg = coloured ? node.aggregate : nullptr;
  if (agg == nullptr) return number(node.number);
  number(agg->number);
  if (toTerminal)
    dlg.TermChar(';');
  else
    dlg.OutChar(';');
  number(agg->PositionOf(&node));
}

bool NeedsPlacesAndTransitions(const Editor& ed) {
  if (ed.HasPlaces() && ed.HasTransitions()) return true;
  if (ed.HasPlaces()) {
    ed.dlg.TermText(OnlyPlaces, true);
  } else if (ed.HasTransitions()) {
    ed.dlg.TermText(OnlyTransitions, true);
  } else {
    ed.dlg.TermText(NoNet, true);
  }
  return false;
}

bool AskNumberOrDefault(Dialogue& dlg, std::string_view prompt, uint32_t fallback,
                        uint32_t& value) {
  for (;;) {
    dlg.TermText(prompt);
    const Dialogue::Number n = dlg.ReadNumber();
    // Any number that was read is accepted, 0 included. No range is checked here, so a caller with
    // limits must test the value itself.
    if (n.ok) {
      value = n.value;
      return true;
    }
    // The fallback is echoed because the user typed nothing, and the terminal should still show
    // which value was taken.
    if (n.terminator == EOL) {
      dlg.TermNumber(fallback, 0);
      value = fallback;
      return true;
    }
    // On Q the value is left unset by this function, so callers must look at the result first.
    // Other input leads to the same prompt again.
    if (IsKey(n.terminator, 'Q')) return false;
  }
}

void ClearEditedNet(Editor& ed) {
  if (ed.Coloured()) {
    ed.net.ClearNetAll();
  } else {
    ed.net.ClearNet();
  }
}

bool NetCheck(Editor& ed) {
  // With black tokens, existing coloured nodes contradict the chosen token type. The function
  // returns before the fragment messages, and EditNet then refuses to start.
  if (!ed.Coloured() && (ed.net.ColouredPlaceCount() > 0 || ed.net.ColouredTransitionCount() > 0))
    return false;
  // A fragment is only reported and does not make the result false. An empty net passes both tests
  // without a message.
  if (ed.HasPlaces() && !ed.HasTransitions()) {
    ed.dlg.TermText("The net consists of places only!", true);
    ed.dlg.PressAKey();
  } else if (ed.HasTransitions() && !ed.HasPlaces()) {
    ed.dlg.TermText("The net consists of transitions only!", true);
    ed.dlg.PressAKey();
  }
  return true;
}

void EditNet(Editor& ed) {
  // When the check fails, the editor returns without writing either its opening or its closing
  // line.
  if (!NetCheck(ed)) return;
  ed.dlg.OutText("Editor");
  ed.dlg.OutLn();
  for (bool done = false; !done;) {
    // An empty net leaves nothing to change, delete or check, so the main menu is skipped in
    // favour of the input menu. This is tested on each round: after the net has been deleted
    // totally, the next round starts with input.
    const char choice = ed.Empty() ? 'I' : EditorMenuKey(ed.dlg);
    // The choice runs inside HaltOnExhaustion, and the value that comes back decides whether the
    // loop ends.
    done = HaltOnExhaustion(ed.dlg, NodeOverflow, [&] { return RunChoice(ed, choice); });
  }
  ed.dlg.BothText("End of net editor", true);
}

}  // namespace tirm
