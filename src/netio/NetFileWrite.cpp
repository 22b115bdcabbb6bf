// Writing a net file: header, place lines, place names, transitions and, for
// coloured nets, the aggregation section, in fixed columns.

#include <string_view>

#include "netio/NetFile.h"

namespace tirm {

namespace {

// The limits only shape the layout. ReadArcList and ReadMembers continue a list wherever they meet
// '<' or '>', without counting items, so these values can change without touching the reader.
constexpr uint32_t ArcItemsPerLine = 10;
constexpr uint32_t MembersPerLine = 8;

// Writes one net, or the part of it reached from a set of places. The sets
// of written places and of collected transitions restrict what follows.
class NetWriter {
 public:
  NetWriter(Dialogue& dlg, const Net& net, bool coloured, const NodeSet* places)
      : dlg_(dlg), net_(net), coloured_(coloured), selection_(places) {}

  // The order is fixed twice over: the reader takes the sections one after another, and
  // WritePlaceLines fills transitions_, on which the later sections depend when a selection is
  // given.
  void Write() {
    WriteHeader();
    WritePlaceLines();
    WritePlaceNames();
    WriteTransitions();
    if (coloured_) WriteAggregation();
  }

 private:
  bool PlaceWritten(const Node* place) const {
    return selection_ == nullptr || NodeSetHas(*selection_, place->number);
  }
  // With a selection this is false for each transition until WriteArcItem has met it in an arc of
  // a written place.
  bool TransitionWritten(const Node* transition) const {
    return selection_ == nullptr || NodeSetHas(transitions_, transition->number);
  }
  bool Written(const Node* node) const {
    return node->isPlace ? PlaceWritten(node) : TransitionWritten(node);
  }

  // The '@' is written even when a section has no entries, because the reader goes on to the next
  // section when it meets it.
  void EndSection() {
    dlg_.OutChar('@');
    dlg_.OutLn();
  }

  void WriteHeader() {
    // The text must begin with 'P', or the reader refuses the file. It must also hold no digit
    // before the net number, since ReadHeader takes the first digit it finds as the start of that
    // number.
    dlg_.OutText("P   M   PRE,POST ");
    dlg_.OutText(" NET");
    dlg_.OutNumber(net_.number, 1);
    dlg_.OutChar(':');
    dlg_.WriteName(net_.name, false);
    dlg_.OutLn();
  }

  // One arc item: the bare node number and, above 1, ':' and the bare
  // multiplicity; every tenth item of a place continues the line.
  void WriteArcItem(const BagCell& cell, uint32_t& items) {
    dlg_.OutNumberFit(cell.node->number, 1);
    // The reader assumes multiplicity 1 when no ':' follows. An arc of weight 3 to transition 12
    // is written as "12:3 ", one of weight 1 as "12 ".
    if (cell.count > 1) {
      dlg_.OutChar(':');
      dlg_.OutNumberFit(cell.count, 1);
    }
    dlg_.OutChar(' ');
    if (selection_ != nullptr) NodeSetIncl(transitions_, cell.node->number);
    // The counter runs on from the pre-arcs into the post-arcs. With 7 pre-arcs and 5 post-arcs
    // the line is continued after the third post-arc.
    if (++items % ArcItemsPerLine == 0) {
      dlg_.OutChar('<');
      dlg_.OutLn();
      dlg_.OutText("     ");
    }
  }

  void WritePlaceLine(const Node* place) {
    dlg_.OutNumber(place->number, 3);
    dlg_.OutNumber(place->marking, 1);
    dlg_.OutText("    ");
    uint32_t items = 0;
    for (const BagCell& cell : place->preArcs) WriteArcItem(cell, items);
    // The comma is what makes the following items post-arcs for ReadArcList, so a place with
    // post-arcs but no pre-arcs still gets one. Without post-arcs it can be left out.
    if (!place->postArcs.empty()) {
      dlg_.OutText(", ");
      for (const BagCell& cell : place->postArcs) WriteArcItem(cell, items);
    }
    dlg_.OutLn();
  }

  void WritePlaceLines() {
    for (const Node* place : net_.Places()) {
      if (PlaceWritten(place)) WritePlaceLine(place);
    }
    EndSection();
  }

  // The value after the name is the icp for a place and the priority for a transition.
  // ReadPlaceNames accepts an entry only if ':' directly ends its number.
  void WriteNodeHead(const Node* node, uint32_t value) {
    dlg_.OutNumber(node->number, 5);
    dlg_.OutText(": ");
    dlg_.WriteName(node->name, false);
    dlg_.OutNumber(value, 4);
  }

  void WritePlaceNames() {
    dlg_.OutText("pl-nr. name");
    dlg_.OutText("            ");
    dlg_.OutText(" icp");
    dlg_.OutLn();
    for (const Node* place : net_.Places()) {
      if (!PlaceWritten(place)) continue;
      WriteNodeHead(place, place->icp);
      dlg_.OutLn();
    }
    EndSection();
  }

  // Greedy wins over conjunction, so a transition with both flags is read back as greedy only. The
  // reader tests for 'g' and '&' alone; 'v' simply matches neither.
  static std::string_view Mode(const Node* transition) {
    if (transition->greedy) return " g  ";
    return transition->conjunction ? " &  " : " v  ";
  }

  void WriteTransition(const Node* transition) {
    WriteNodeHead(transition, transition->priority);
    dlg_.OutText(Mode(transition));
    for (const BagCell& cell : transition->conditions) {
      // A condition on a place left out of a partial file would give " Bag error!" on reading, as
      // the place could not be found.
      if (!PlaceWritten(cell.node)) continue;
      dlg_.OutNumberFit(cell.node->number, 1);
      dlg_.OutChar(':');
      dlg_.OutNumberFit(cell.count, 1);
      // The blank is part of the entry: ReadConditions adds a count to the bag only when a blank
      // ends it.
      dlg_.OutChar(' ');
    }
    // Written without conditions too, since the reader needs this ';' to close the bag before it
    // turns to the signal sources.
    dlg_.OutChar(';');
    for (const Node* source : transition->signals) {
      // The reader creates a signal source that it does not know, so a source outside the
      // selection would come back as a bare extra transition.
      if (source != nullptr && TransitionWritten(source)) dlg_.OutNumber(source->number, 1);
    }
    dlg_.OutChar(';');
    dlg_.OutLn();
  }

  void WriteTransitions() {
    // ReadTransitions runs over this heading as well and would take a number in it for a
    // transition, so the text must stay free of digits and of '@'.
    dlg_.OutText("tr-nr. name");
    dlg_.OutText("            ");
    dlg_.OutText(" pri md conditions; signals;");
    dlg_.OutLn();
    for (const Node* transition : net_.Transitions()) {
      if (TransitionWritten(transition)) WriteTransition(transition);
    }
    EndSection();
  }

  // An aggregate without written members is left out, as the reader would drop it anyway.
  bool HasWrittenMember(const Aggregate& aggregate) const {
    for (const Node* member : aggregate.members) {
      if (member != nullptr && Written(member)) return true;
    }
    return false;
  }

  void WriteAggregate(const Aggregate& aggregate) {
    dlg_.OutNumber(aggregate.number, 5);
    dlg_.OutChar(':');
    dlg_.WriteName(aggregate.name, false);
    // Only written members count towards the line break: 20 of them fill lines of 8, 8 and 4. In a
    // partial file the remaining colours move up, so if only colours 2 and 5 are written they are
    // read back as two colours.
    uint32_t written = 0;
    for (const Node* member : aggregate.members) {
      if (member == nullptr || !Written(member)) continue;
      dlg_.OutNumberFit(member->number, 5);
      dlg_.OutChar(' ');
      if (++written % MembersPerLine == 0) {
        dlg_.OutText(" >");
        dlg_.OutLn();
        dlg_.OutText("                       ");  // 23 blanks
      }
    }
    dlg_.OutLn();
  }

  void WriteAggregates(bool isPlace) {
    for (const auto& aggregate : net_.Coloured(isPlace)) {
      if (HasWrittenMember(*aggregate)) WriteAggregate(*aggregate);
    }
    EndSection();
  }

  void WriteAggregation() {
    // ReadAggregation looks for 'A' as the first character of this line, and then for one ':'
    // before each of the two lists. The headings must keep exactly that shape.
    dlg_.OutText("AGGREGATION:");
    dlg_.OutLn();
    dlg_.OutText("places:");
    dlg_.OutLn();
    WriteAggregates(true);
    dlg_.OutText("transitions:");
    dlg_.OutLn();
    WriteAggregates(false);
  }

  Dialogue& dlg_;
  const Net& net_;
  bool coloured_;
  const NodeSet* selection_;  // null: the whole net
  NodeSet transitions_;       // with a selection: the transitions met in its arcs
};

// "Select place> " until '@' or Q: places, or with coloured tokens all
// colours of coloured places, are added to the selection.
NodeSet SelectPlaces(Dialogue& dlg, const Net& net, bool coloured) {
  NodeSet selection;
  for (;;) {
    dlg.TermText("Select place> ");
    const Dialogue::Number answer = dlg.ReadNumber();
    const char end = answer.terminator;
    // The number is handled before its terminator, so "5@" adds place 5 and then ends the
    // selection.
    if (answer.ok) {
      const Name* name = nullptr;
      if (coloured) {
        // With coloured tokens the number is that of a coloured place, while the set receives the
        // node numbers of its colours, which is what PlaceWritten compares.
        if (const Aggregate* aggregate = net.FindAggregate(true, answer.value)) {
          for (const Node* member : aggregate->members) {
            if (member != nullptr) NodeSetIncl(selection, member->number);
          }
          name = &aggregate->name;
        }
      } else if (const Node* place = net.FindNode(answer.value, true)) {
        NodeSetIncl(selection, place->number);
        name = &place->name;
      }
      if (name != nullptr) {
        // The backspace steps back one position, so that the '.' takes the place of the last
        // character on the line.
        dlg.TermChar('\b');
        dlg.TermChar('.');
        dlg.TermText(TrimmedName(*name));
      } else {
        dlg.TermText(" not found");
      }
      dlg.TermLn();
    }
    if (end == '@' || end == 'Q' || end == 'q' || end == 0) return selection;
    // After a number the line has been ended already; this ends it for an answer without one.
    if (!answer.ok) dlg.TermLn();
  }
}

}  // namespace

uint32_t NetCategory(const NetOptions& options) {
  return options.Coloured() ? CatColnet : CatPetriNet;
}

void WriteNetFile(Dialogue& dlg, const Net& net, bool coloured, const NodeSet* places) {
  NetWriter(dlg, net, coloured, places).Write();
}

uint32_t WriteNet(Dialogue& dlg, const Net& net, const NetOptions& options, bool selectPart,
                  const NodeSet& selection, uint32_t code) {
  if (net.Empty()) {
    dlg.TermText("The net is empty!", true);
    return 0;
  }
  const bool coloured = options.Coloured();
  NodeSet asked;
  const NodeSet* places = nullptr;
  // A net with transitions but no places offers nothing to select, so places stays null and the
  // whole net is written.
  if (selectPart && net.PlaceCount() > 0) {
    if (selection.Empty()) {
      // The places are asked for before the file is opened, so an empty answer leaves without
      // touching a file. The set lives in asked, outside this block, because places points to it
      // until the writing is done.
      asked = SelectPlaces(dlg, net, coloured);
      if (asked.Empty()) return 0;
      places = &asked;
    } else {
      places = &selection;
    }
  }
  const uint32_t opened = dlg.OpenCategoryFile(false, true, code);
  if ((opened & OutputFileOpen) == 0) {
    dlg.CloseFiles(false, true);
    return 0;
  }
  HaltOnExhaustion(dlg, SetOverflow, [&] { WriteNetFile(dlg, net, coloured, places); });
  // The message below goes through the same Out calls as the net text, so the output file has to
  // be closed first.
  dlg.CloseFiles(false, true);
  dlg.OutText("Net written to ");
  dlg.OutText(dlg.OutputName());
  dlg.OutLn();
  return opened;
}

uint32_t WriteNet(Dialogue& dlg, const Net& net, const NetOptions& options, uint32_t code) {
  return WriteNet(dlg, net, options, false, NodeSet{}, code);
}

}  // namespace tirm
