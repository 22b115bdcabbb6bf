// Reading a net file. The reader works character by character on the
// dialogue's input and passes over what it does not understand, so extra
// blanks and text are tolerated. Every loop ends at the end of the input
// (character 0), so a truncated or garbled file ends the reading cleanly.

#include <algorithm>
#include <optional>
#include <vector>

#include "netio/NetFile.h"

namespace tirm {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLineEnd(char c) {
  return c == EOL || c == 0;
}
bool EndsPlaceSection(char c) {
  return c == '@' || c == 'Q' || c == 'q';
}

class NetReader {
 public:
  NetReader(Dialogue& dlg, Net& net, bool coloured) : dlg_(dlg), net_(net), coloured_(coloured) {}

  // True when a node number was refused.
  bool Refused() const { return refused_; }
  // True when the file gave at least one node.
  bool GotNode() const { return gotNode_; }

  // False when the text does not begin with 'P'.
  bool Read() {
    if (Next() != 'P') return false;
    ReadHeader();
    while (!sectionEnded_) ReadPlaceLine();
    SkipLine();
    if (!ended_) ReadPlaceNames();
    SkipLine();
    if (!ended_) {
      Next();
      ReadTransitions();
    }
    if (coloured_ && !ended_) ReadAggregation();
    return true;
  }

 private:
  // --- input primitives that note the end of the input

  char Next() {
    const char c = dlg_.ReadChar();
    if (c == 0) ended_ = true;
    return c;
  }
  Dialogue::Number Number() {
    const Dialogue::Number n = dlg_.ReadNumber();
    if (n.terminator == 0) ended_ = true;
    return n;
  }
  void SkipLine() {
    while (!dlg_.AtLineEnd()) Next();
    if (dlg_.LastChar() == 0) ended_ = true;
  }
  // A name, read as the dialogue reads one from a file (at most 16
  // characters, so a full name followed directly by a number keeps the
  // number).
  void ReadName(Name& name) {
    dlg_.ReadName(name);
    if (dlg_.LastChar() == 0) ended_ = true;
  }
  // Characters up to the given one (or the end of the input), then one more.
  void SkipPast(char wanted) {
    char c = 0;
    do {
      c = Next();
    } while (c != wanted && c != 0);
    if (c != 0) Next();
  }

  // A node number that no node can have is never cut to 16 bits: the
  // entry is dropped and the whole file refused afterwards.
  bool Acceptable(uint32_t number) {
    if (Net::ValidNumber(number)) return true;
    refused_ = true;
    return false;
  }

  Node* FindOrCreate(uint32_t number, bool isPlace) {
    gotNode_ = true;
    Node* node = net_.FindNode(number, isPlace);
    return node != nullptr ? node : net_.NewNode(static_cast<NodeNumber>(number), isPlace);
  }

  // --- header line: the net number and name

  void ReadHeader() {
    char c = 0;
    do {
      c = Next();
    } while (!IsLineEnd(c) && !IsDigit(c));
    if (!IsDigit(c)) return;
    dlg_.UnreadChar();
    const Dialogue::Number number = Number();
    net_.number = number.value;
    if (IsLineEnd(number.terminator)) return;
    ReadName(net_.name);
    SkipLine();
  }

  // --- place lines

  void EndSection() {
    sectionEnded_ = true;
    dlg_.TermLn();
  }

  enum class ListEnd { Comma, LineEnd, SectionEnd };

  // The multiplicity after ':'; a 0 is passed over until a positive one comes.
  // 0 when the line (or the input) ends first.
  uint32_t ReadMultiplicity() {
    for (;;) {
      const Dialogue::Number m = Number();
      if (m.ok && m.value > 0) return m.value;
      if (!m.ok || m.terminator != ' ') return 0;
    }
  }

  // One arc item whose first digit is next: the transition number, then after
  // blanks an optional ':' and multiplicity. The character that ended the
  // item is pushed back for the list.
  void ReadArcItem(Node* place, bool pre) {
    const Dialogue::Number t = Number();
    char c = t.terminator;
    while (c == ' ') c = Next();
    uint32_t multiplicity = 1;
    if (c == ':') {
      multiplicity = ReadMultiplicity();
      c = dlg_.LastChar();
    }
    if (c != 0) dlg_.UnreadChar();
    if (place == nullptr || multiplicity == 0 || !Acceptable(t.value)) return;
    Node* transition = FindOrCreate(t.value, false);
    if (pre) {
      net_.SetArc(transition, place, multiplicity);
    } else {
      net_.SetArc(place, transition, multiplicity);
    }
  }

  // Pre-arc items up to ',' or the line end, or post-arc items up to the line
  // end; '<' continues the list on the next line.
  ListEnd ReadArcList(Node* place, bool pre) {
    while (!ended_) {
      const char c = Next();
      if (IsLineEnd(c)) return c == 0 ? ListEnd::SectionEnd : ListEnd::LineEnd;
      if (EndsPlaceSection(c)) return ListEnd::SectionEnd;
      if (c == ',' && pre) return ListEnd::Comma;
      if (c == '<') {
        SkipLine();
        if (ended_) return ListEnd::SectionEnd;
      } else if (IsDigit(c)) {
        dlg_.UnreadChar();
        ReadArcItem(place, pre);
      }
    }
    return ListEnd::SectionEnd;
  }

  // The place number: ReadNumber until it yields one; false when the section
  // ended first.
  bool ReadPlaceNumber(Dialogue::Number& number) {
    for (;;) {
      number = Number();
      if (number.ok) return true;
      if (EndsPlaceSection(number.terminator) || number.terminator == 0) return false;
    }
  }

  // Null for a refused number: its line is then read but dropped.
  Node* ReplacePlace(uint32_t number) {
    if (!Acceptable(number)) return nullptr;
    if (Node* old = net_.FindNode(number, true)) net_.DeleteNode(old);
    gotNode_ = true;
    return net_.NewNode(static_cast<NodeNumber>(number), true);
  }

  void ReadPlaceLine() {
    char c = Next();
    while (c == ' ') c = Next();
    if (EndsPlaceSection(c) || c == 0) return EndSection();
    dlg_.UnreadChar();
    Dialogue::Number number;
    if (!ReadPlaceNumber(number)) return EndSection();
    Node* place = ReplacePlace(number.value);
    if (number.terminator == 0 || EndsPlaceSection(number.terminator)) return EndSection();
    if (number.terminator == EOL) return;
    const Dialogue::Number marking = Number();
    if (marking.ok && place != nullptr) place->marking = marking.value;
    c = marking.terminator;
    while (c == ' ') c = Next();
    if (c == EOL) return;
    if (c == 0 || EndsPlaceSection(c)) return EndSection();
    dlg_.UnreadChar();
    ListEnd end = ReadArcList(place, true);
    if (end == ListEnd::Comma) end = ReadArcList(place, false);
    if (end == ListEnd::SectionEnd) EndSection();
  }

  // --- place names and initial clock positions

  void ReadPlaceNames() {
    for (;;) {
      const Dialogue::Number number = Number();
      if (number.terminator == '@' || number.terminator == 0) return;
      if (!number.ok || number.terminator != ':') continue;
      Node* place = Acceptable(number.value) ? net_.FindNode(number.value, true) : nullptr;
      if (place == nullptr) {
        SkipLine();
        continue;
      }
      ReadPlaceName(place);
    }
  }

  void ReadPlaceName(Node* place) {
    place->icp = 0;
    if (IsLineEnd(Next())) {
      place->name = MakeName("");
      return;
    }
    ReadName(place->name);
    if (!dlg_.AtLineEnd()) {
      const Dialogue::Number icp = Number();
      if (icp.ok) place->icp = icp.value;
    }
    SkipLine();
  }

  // --- transitions

  void ReadTransitions() {
    for (;;) {
      const Dialogue::Number number = Number();
      if (number.terminator == '@' || number.terminator == 0) return;
      if (!number.ok) continue;
      if (!Acceptable(number.value)) {
        SkipLine();
        continue;
      }
      Node* transition = FindOrCreate(number.value, false);
      if (IsLineEnd(number.terminator) || IsLineEnd(Next())) continue;
      ReadName(transition->name);
      if (!dlg_.AtLineEnd()) ReadTransitionRest(transition);
      SkipLine();
    }
  }

  // Priority, mode, conditions and signal sources after the name.
  void ReadTransitionRest(Node* transition) {
    char c = 0;
    do {
      c = Next();
    } while (!IsLineEnd(c) && !IsDigit(c));
    if (!IsDigit(c)) {
      transition->priority = 0;
      return;
    }
    dlg_.UnreadChar();
    transition->priority = Number().value;
    if (dlg_.AtLineEnd()) return;
    const char mode = Number().terminator;
    // Only a transition without signal sources is greedy, also when the
    // sources came from an earlier line or were in the net before.
    transition->greedy = mode == 'g' && transition->signals.empty();
    transition->conjunction = mode == '&';
    if (dlg_.AtLineEnd()) return;
    ReadConditions(transition->conditions);
    if (!dlg_.AtLineEnd()) ReadSignalSources(transition);
  }

  void BagError() { dlg_.TermText(" Bag error!", true); }

  // The condition arcs: entries "place:count " closed by ';'. A malformed
  // entry gives " Bag error!" and is skipped; a bag that is not closed before
  // the line or the input ends gives it too and ends there, so that it cannot
  // swallow the transitions of the next lines.
  void ReadConditions(Bag& bag) {
    BagRelease(bag);
    for (;;) {
      const Dialogue::Number entry = Number();
      if (!entry.ok || entry.terminator != ':') {
        if (entry.terminator == ';') return;
        BagError();
        if (IsLineEnd(entry.terminator)) return;
        continue;
      }
      Node* place = Acceptable(entry.value) ? net_.FindNode(entry.value, true) : nullptr;
      if (place == nullptr) {
        BagError();
        char c = 0;
        do {
          c = Next();
        } while (c != ' ' && !IsLineEnd(c));
        if (IsLineEnd(c)) return;
        continue;
      }
      const Dialogue::Number count = Number();
      if (count.ok && count.terminator == ' ') {
        BagAdd(bag, place, count.value);
      } else {
        BagError();
        if (IsLineEnd(count.terminator)) return;
      }
    }
  }

  void ReadSignalSources(Node* transition) {
    for (;;) {
      const Dialogue::Number source = Number();
      if (!source.ok || (source.terminator != ' ' && source.terminator != ';')) return;
      if (Acceptable(source.value)) {
        ListInsert(FindOrCreate(source.value, false), transition->signals);
        transition->greedy = false;
      }
      if (source.terminator == ';') return;
    }
  }

  // --- aggregation (coloured nets)

  void ReadAggregation() {
    SkipLine();
    if (Next() != 'A') return;
    SkipLine();
    SkipPast(':');
    ReadAggregates(true);
    if (ended_) return;
    SkipPast(':');
    ReadAggregates(false);
  }

  // Member numbers up to the line end; " >" continues on the next line.
  std::vector<uint32_t> ReadMembers() {
    std::vector<uint32_t> members;
    if (dlg_.AtLineEnd()) return members;
    for (;;) {
      const Dialogue::Number member = Number();
      if (member.ok && Acceptable(member.value)) members.push_back(member.value);
      if (IsLineEnd(member.terminator)) return members;
      if (member.terminator == '>') SkipLine();
      if (ended_) return members;
    }
  }

  void ReadAggregates(bool isPlace) {
    while (!ended_) {
      const Dialogue::Number number = Number();
      if (number.terminator == '@' || number.terminator == 0) return;
      if (!number.ok || number.terminator != ':') {
        dlg_.TermText(" read colours error ", true);
        continue;
      }
      Name name = MakeName("");
      ReadName(name);
      const std::vector<uint32_t> members = ReadMembers();
      if (net_.FindAggregate(isPlace, number.value) != nullptr) continue;
      AddAggregate(isPlace, number.value, name, members);
    }
  }

  // The aggregate gets the nodes of its member numbers in ascending order;
  // numbers of no node, and nodes that are a colour already, are left out,
  // and an aggregate left without members is dropped.
  void AddAggregate(bool isPlace, uint32_t number, const Name& name,
                    std::vector<uint32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<Node*> members;
    for (uint32_t n : numbers) {
      Node* node = net_.FindNode(n, isPlace);
      if (node != nullptr && node->aggregate == nullptr) members.push_back(node);
    }
    if (members.empty()) return;
    auto aggregate = Net::NewAggregate(number, static_cast<uint32_t>(members.size()));
    aggregate->name = name;
    aggregate->members = members;
    Aggregate* inserted = net_.InsertAggregate(isPlace, std::move(aggregate));
    for (Node* member : members) member->aggregate = inserted;
  }

  Dialogue& dlg_;
  Net& net_;
  bool coloured_;
  bool sectionEnded_ = false;  // the place lines are over
  bool ended_ = false;         // the input has ended
  bool refused_ = false;       // a node number above 65535 was met
  bool gotNode_ = false;       // a node was read
};

// The net as it was before a read, to be put back when the file is refused.
// An empty net without aggregates (the usual case) is kept as its name and
// number only.
class NetBefore {
 public:
  explicit NetBefore(const Net& net) : name_(net.name), number_(net.number) {
    if (!net.Empty() || net.ColouredPlaceCount() + net.ColouredTransitionCount() > 0) {
      copy_.emplace(CopyNet(net));
    }
  }

  void Restore(Net& net) {
    if (copy_) {
      net = std::move(*copy_);
      return;
    }
    net.ClearNetAll();
    net.name = name_;
    net.number = number_;
  }

 private:
  Name name_;
  uint32_t number_;
  std::optional<Net> copy_;
};

}  // namespace

Net CopyNet(const Net& from) {
  Net to;
  to.name = from.name;
  to.number = from.number;
  for (bool isPlace : {true, false}) {
    for (const Node* n : from.Nodes(isPlace)) {
      Node* copy = to.NewNode(n->number, isPlace);
      copy->name = n->name;
      copy->icp = n->icp;
      copy->marking = n->marking;
      copy->savedMarking = n->savedMarking;
      copy->savedIcp = n->savedIcp;
      copy->priority = n->priority;
      copy->conjunction = n->conjunction;
      copy->greedy = n->greedy;
    }
  }
  auto twin = [&](const Node* n) { return to.FindNode(n->number, n->isPlace); };
  for (const Node* p : from.Places()) {
    for (const BagCell& c : p->preArcs) to.SetArc(twin(c.node), twin(p), c.count);
    for (const BagCell& c : p->postArcs) to.SetArc(twin(p), twin(c.node), c.count);
  }
  for (const Node* t : from.Transitions()) {
    Node* copy = twin(t);
    for (const BagCell& c : t->conditions) BagAdd(copy->conditions, twin(c.node), c.count);
    for (const Node* s : t->signals) ListInsert(twin(s), copy->signals);
  }
  for (bool isPlace : {true, false}) {
    for (const auto& a : from.Coloured(isPlace)) {
      auto aggregate = Net::NewAggregate(a->number, a->MemberCount());
      aggregate->name = a->name;
      for (uint32_t i = 0; i < a->MemberCount(); ++i) {
        aggregate->members[i] = a->members[i] != nullptr ? twin(a->members[i]) : nullptr;
      }
      Aggregate* inserted = to.InsertAggregate(isPlace, std::move(aggregate));
      for (Node* member : inserted->members) {
        if (member != nullptr) member->aggregate = inserted;
      }
    }
  }
  return to;
}

bool ReadNetFile(Dialogue& dlg, Net& net, bool coloured) {
  NetBefore before(net);
  NetReader reader(dlg, net, coloured);
  const bool read = reader.Read();
  if (read && reader.Refused()) {
    before.Restore(net);
    dlg.BothText(NodeNumberRefused, true);
    return false;
  }
  if (!read || !reader.GotNode()) {
    before.Restore(net);
    dlg.TermText("Wrong file!", true);
    return false;
  }
  return true;
}

}  // namespace tirm
