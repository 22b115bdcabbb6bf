// Extended free choice, signal circuits and connectedness. Each check is
// linear in the net's nodes and arcs.

#include "editor/StructuralChecks.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

#include "netio/NetFile.h"

namespace tirm {

namespace {

// One more than the largest node number, so it sizes tables indexed by number and, as an offset,
// moves place keys behind all transition keys.
constexpr uint32_t NumberRange = 65536;
// Marks an absent index or number. It is larger than any real one, so it drops out of a minimum.
constexpr uint32_t None = 0xFFFFFFFFu;

// The pre-places united with the condition places, ascending.
std::u16string ChoiceKey(const Node& t) {
  // Transitions get equal keys when they agree in conjunction, in their signal list and in the set
  // of places they consume from or test. Arc weights do not enter the key.
  std::u16string key;
  key.push_back(t.conjunction ? u'&' : u'v');
  // The signal count, split into two 16-bit halves, marks where the signals end. Without it signal
  // 3 with place 5 would read the same as signals 3 and 5 with no place.
  key.push_back(static_cast<char16_t>(t.signals.size() & 0xFFFF));
  key.push_back(static_cast<char16_t>(t.signals.size() >> 16));
  for (const Node* s : t.signals) key.push_back(s ? static_cast<char16_t>(s->number) : u'\xFFFF');
  auto pre = t.preArcs.begin();
  auto cond = t.conditions.begin();
  // Merges two lists that must be ascending. A place in both advances both iterators and is
  // entered once: pre-places 1, 4 and conditions 2, 4 give 1, 2, 4.
  while (pre != t.preArcs.end() || cond != t.conditions.end()) {
    uint32_t next = None;
    if (pre != t.preArcs.end()) next = pre->node->number;
    if (cond != t.conditions.end()) next = std::min<uint32_t>(next, cond->node->number);
    key.push_back(static_cast<char16_t>(next));
    if (pre != t.preArcs.end() && pre->node->number == next) ++pre;
    if (cond != t.conditions.end() && cond->node->number == next) ++cond;
  }
  return key;
}

// A transition touching the place under examination; the number of its class stands for its whole
// choice key, so comparing keys becomes comparing integers.
struct Member {
  const Node* t;
  uint32_t choiceClass;
  bool consumer;  // the place is a pre-place of t (else only its condition)
};

// The smallest pair (by numbers) among the members of one place that must
// agree and do not: any pair with a consumer in it.
ChoicePair FirstBadPair(const std::vector<Member>& m) {
  const std::size_t n = m.size();
  // For each member, the nearest later one of another class, among all members and among consumers
  // only. The members must be in ascending order for the nearest to be the smallest number.
  std::vector<uint32_t> nextDiff(n, None), nextDiffConsumer(n, None);
  uint32_t firstConsumer = None, firstOtherConsumer = None;
  for (std::size_t i = n; i-- > 0;) {
    if (i + 1 < n) {
      // If the right neighbour has the same class, its answer holds for this member too, which
      // keeps the scan linear.
      nextDiff[i] =
          m[i + 1].choiceClass != m[i].choiceClass ? static_cast<uint32_t>(i + 1) : nextDiff[i + 1];
    }
    if (firstConsumer != None) {
      // When the nearest later consumer shares this member's class, the answer is the next
      // consumer differing from that one, which is what firstOtherConsumer holds.
      nextDiffConsumer[i] =
          m[firstConsumer].choiceClass != m[i].choiceClass ? firstConsumer : firstOtherConsumer;
    }
    if (m[i].consumer) {
      // firstOtherConsumer must be stored relative to the new firstConsumer, so both change
      // together, after this member's own entry was computed.
      firstOtherConsumer = nextDiffConsumer[i];
      firstConsumer = static_cast<uint32_t>(i);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A consumer must agree with everyone, a mere tester only with consumers. Take testers of
    // class A and B followed by consumers of class A and B: the first tester skips the other
    // tester and the agreeing consumer, and pairs with the last member.
    const uint32_t j = m[i].consumer ? nextDiff[i] : nextDiffConsumer[i];
    if (j != None) return {m[i].t, m[j].t};
  }
  return {};
}

// An empty b loses to any pair; a must not be empty.
bool Before(const ChoicePair& a, const ChoicePair& b) {
  if (b.first == nullptr) return true;
  if (a.first->number != b.first->number) return a.first->number < b.first->number;
  return a.second->number < b.second->number;
}

// --- signal circuits: strongly connected parts of the signal graph

class SignalCircuits {
 public:
  // Tarjan's algorithm on the graph from signalling to signalled transition, run entirely in the
  // constructor. Signals 1 to 2, 2 to 3 and 3 to 2 yield the set of 2 and 3.
  explicit SignalCircuits(const Net& net)
      : targets_(net.LargestNumber(false) + 1),
        index_(targets_.size(), None),
        low_(targets_.size(), 0),
        onStack_(targets_.size(), false) {
    for (const Node* t : net.Transitions()) {
      for (const Node* s : t->signals) {
        if (s == nullptr) continue;
        targets_[s->number].push_back(t->number);
        // A transition signalling itself is a circuit of one node, which CloseComponent would pass
        // over as a single-node component.
        if (s == t) NodeSetIncl(result_, t->number);
      }
    }
    for (const Node* t : net.Transitions()) {
      if (index_[t->number] == None) Visit(t->number);
    }
  }
  NodeSet& Result() { return result_; }

 private:
  // One level of the depth-first search and the next edge to follow. Keeping the levels in a
  // vector means long signal chains cannot exhaust the call stack.
  struct Frame {
    uint32_t node;
    std::size_t next;
  };

  void Open(uint32_t v) {
    index_[v] = low_[v] = counter_++;
    stack_.push_back(v);
    onStack_[v] = true;
    frames_.push_back({v, 0});
  }

  void Visit(uint32_t root) {
    Open(root);
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      const uint32_t v = f.node;
      if (f.next < targets_[v].size()) {
        // The position advances before Open is called, because Open pushes a frame and may move
        // the vector, leaving f dangling.
        const uint32_t w = targets_[v][f.next++];
        if (index_[w] == None) {
          Open(w);
        } else if (onStack_[w]) {
          // Targets no longer on the stack belong to a finished component and must not lower the
          // value.
          low_[v] = std::min(low_[v], index_[w]);
        }
        continue;
      }
      frames_.pop_back();
      // What a finished node can reach, its caller can reach too.
      if (!frames_.empty())
        low_[frames_.back().node] = std::min(low_[frames_.back().node], low_[v]);
      // Nothing older was reachable from v, so v and all nodes above it on the stack form one
      // component.
      if (low_[v] == index_[v]) CloseComponent(v);
    }
  }

  void CloseComponent(uint32_t v) {
    // With 4, 7, 9 on the stack and v = 7, nodes 7 and 9 are taken off as a circuit and 4 stays
    // for its own component.
    const std::size_t top = stack_.size();
    std::size_t bottom = top;
    do {
      --bottom;
    } while (stack_[bottom] != v);
    const bool circuit = top - bottom > 1;
    for (std::size_t i = bottom; i < top; ++i) {
      onStack_[stack_[i]] = false;
      if (circuit) NodeSetIncl(result_, stack_[i]);
    }
    stack_.resize(bottom);
  }

  // Must be declared before the vectors below, whose initialisers take their size from it.
  std::vector<std::vector<uint32_t>> targets_;  // s -> the transitions s signals
  std::vector<uint32_t> index_, low_;
  std::vector<bool> onStack_;
  std::vector<uint32_t> stack_;
  std::vector<Frame> frames_;
  uint32_t counter_ = 0;
  NodeSet result_;
};

// --- connectedness: union-find over transitions (0..) and places (65536..)

class Parts {
 public:
  Parts() : parent_(2 * NumberRange) {
    for (uint32_t i = 0; i < parent_.size(); ++i) parent_[i] = i;
  }
  uint32_t Find(uint32_t x) {
    while (parent_[x] != x) {
      // Path halving: each step links a node to its grandparent, which shortens later searches.
      parent_[x] = parent_[parent_[x]];
      x = parent_[x];
    }
    return x;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    // The smaller root wins, so a parent is never larger than its child and no cycle can form.
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<uint32_t> parent_;
};

uint32_t PlaceKey(const Node* p) {
  return NumberRange + p->number;
}

void WriteSet(Editor& ed, bool isPlace, const NodeSet& set, uint32_t label) {
  NodeSetWriteNodes(ed.dlg, ed.net, ed.Coloured(), isPlace, true, true, set, 3, label);
}

bool AnyTransition(const Net& net, bool (*has)(const Node&)) {
  for (const Node* t : net.Transitions()) {
    if (has(*t)) return true;
  }
  return false;
}

// "Ignore ..." when the net has such arcs; true when they are ignored.
bool AskIgnore(Dialogue& dlg, bool present, std::string_view question, std::string_view note) {
  // If there are no such arcs, ignoring them changes nothing, so no question is put and no note is
  // written.
  if (!present) return true;
  if (!dlg.AskYesNo(question)) return false;
  dlg.OutText(note);
  dlg.OutLn();
  return true;
}

void WriteSeparateParts(Editor& ed, const std::vector<NetPart>& parts) {
  bool anyPlaces = false;
  for (const NetPart& part : parts) anyPlaces = anyPlaces || !part.places.Empty();
  if (!anyPlaces ||
      !ed.dlg.AskYesNo("Do You want separate output of all subnets containing places"))
    return;
  const uint32_t number = ed.net.number;
  uint32_t k = 0;
  for (const NetPart& part : parts) {
    if (part.places.Empty()) continue;
    ++k;
    // The part number is appended as a digit, so the third written part of net 12 becomes 123.
    // Parts without places are not counted. Nets numbered 6000 or higher keep their number.
    if (number < 6000) ed.net.number = number * 10 + k;
    WriteNet(ed.dlg, ed.net, ed.options, true, part.places, ed.NetCode());
    // Restored after each part, so the current net ends with the number it had.
    ed.net.number = number;
  }
}

}  // namespace

// A violation needs two transitions sharing a place that at least one of them consumes from, so
// the search goes place by place and keeps the smallest pair by number.
ChoicePair FirstUnfreeChoice(const Net& net) {
  if (net.TransitionCount() <= 1) return {};
  std::unordered_map<std::u16string, uint32_t> classes;
  std::vector<uint32_t> classOf(net.LargestNumber(false) + 1, 0);
  std::vector<std::vector<const Node*>> testers(net.LargestNumber(true) + 1);
  for (const Node* t : net.Transitions()) {
    // A new key gets the count of keys so far as its class; a known key returns the class it
    // already has.
    classOf[t->number] =
        classes.emplace(ChoiceKey(*t), static_cast<uint32_t>(classes.size())).first->second;
    for (const BagCell& cell : t->conditions) testers[cell.node->number].push_back(t);
  }
  ChoicePair best;
  std::vector<Member> members;
  for (const Node* p : net.Places()) {
    // Transitions that merely test a place need not agree, so a place without consumers cannot
    // break the property.
    if (p->postArcs.empty()) continue;
    members.clear();
    const auto& test = testers[p->number];
    auto c = p->postArcs.begin();
    auto x = test.begin();
    while (c != p->postArcs.end() || x != test.end()) {
      // Merges consumers and testers in ascending order, and on a tie the consumer role wins.
      // Consumers 2, 5 and testers 2, 3 give 2 as consumer, 3 as tester and 5 as consumer.
      const bool takeConsumer =
          x == test.end() || (c != p->postArcs.end() && c->node->number <= (*x)->number);
      const Node* t = takeConsumer ? c->node : *x;
      if (takeConsumer) {
        if (x != test.end() && *x == t) ++x;
        ++c;
      } else {
        ++x;
      }
      members.push_back({t, classOf[t->number], takeConsumer});
    }
    const ChoicePair pair = FirstBadPair(members);
    if (pair.first != nullptr && Before(pair, best)) best = pair;
  }
  return best;
}

NodeSet TransitionsInSignalCircuits(const Net& net) {
  if (net.TransitionCount() == 0) return {};
  SignalCircuits circuits(net);
  return std::move(circuits.Result());
}

std::vector<NetPart> ConnectedParts(const Net& net, bool ignoreSignals, bool ignoreConditions) {
  Parts parts;
  for (const Node* t : net.Transitions()) {
    for (const Bag* arcs : {&t->preArcs, &t->postArcs}) {
      for (const BagCell& cell : *arcs) parts.Join(t->number, PlaceKey(cell.node));
    }
    if (!ignoreConditions) {
      for (const BagCell& cell : t->conditions) parts.Join(t->number, PlaceKey(cell.node));
    }
    if (!ignoreSignals) {
      for (const Node* s : t->signals) {
        if (s != nullptr) parts.Join(t->number, s->number);
      }
    }
  }
  // Leads from a root to the index of its part. Only transitions open parts, so it is filled
  // before the places are looked at.
  std::vector<uint32_t> partOf(2 * NumberRange, None);
  std::vector<NetPart> found;
  for (const Node* t : net.Transitions()) {
    const uint32_t root = parts.Find(t->number);
    if (partOf[root] == None) {
      partOf[root] = static_cast<uint32_t>(found.size());
      found.emplace_back();
    }
    NodeSetIncl(found[partOf[root]].transitions, t->number);
  }
  for (const Node* p : net.Places()) {
    const uint32_t root = parts.Find(PlaceKey(p));
    // A place whose root has no part is joined to no transition and is left out. That also covers
    // places linked by conditions alone when those are ignored.
    if (partOf[root] != None) NodeSetIncl(found[partOf[root]].places, p->number);
  }
  // Parts come out in reverse order of discovery.
  return {found.rbegin(), found.rend()};
}

void CheckExtendedFreeChoice(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  const ChoicePair pair = FirstUnfreeChoice(ed.net);
  if (pair.first == nullptr) return dlg.BothText("The net is extended free choice.", true);
  dlg.BothText("The net is not extended free choice.", true);
  dlg.OutText("Confront:");
  NodeSet both;
  NodeSetIncl(both, pair.first->number);
  NodeSetIncl(both, pair.second->number);
  WriteSet(ed, false, both, 0);
  dlg.OutLn();
}

// False means that no circuit was found or that memory ran out, so a caller cannot take it as
// proof that there is none.
bool SearchSignalCircuits(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.BothText("Searching for signal circuits:", true);
  NodeSet inCircuits;
  try {
    inCircuits = TransitionsInSignalCircuits(ed.net);
  } catch (const std::bad_alloc&) {
    dlg.TermText("No space for signals", true);
    return false;
  }
  if (inCircuits.Empty()) {
    dlg.BothText("The net contains no signal circuits.", true);
    return false;
  }
  dlg.TermText("The net contains a signal circuit.", true);
  dlg.OutText("The following transitions are in signal circuits:");
  WriteSet(ed, false, inCircuits, 0);
  dlg.OutLn();
  return true;
}

void TestConnectedness(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  // Beyond this point there is at least one transition and hence at least one part, so a size
  // other than 1 means several.
  if (ed.net.TransitionCount() == 0) {
    return dlg.TermText("The net consists of isolated places only.", true);
  }
  dlg.BothText("Connectedness test:", true);
  dlg.BothText("Isolated places will be ignored.", true);
  const bool ignoreSignals =
      AskIgnore(dlg, AnyTransition(ed.net, [](const Node& t) { return !t.signals.empty(); }),
                "Ignore signal arcs", "Signal arcs to be ignored.");
  const bool ignoreConditions =
      AskIgnore(dlg, AnyTransition(ed.net, [](const Node& t) { return !t.conditions.empty(); }),
                "Ignore condition arcs", "Condition arcs to be ignored.");
  std::vector<NetPart> parts;
  try {
    parts = ConnectedParts(ed.net, ignoreSignals, ignoreConditions);
  } catch (const std::bad_alloc&) {
    dlg.TermText("No space for connectedness test", true);
    return;
  }
  if (parts.size() == 1) {
    dlg.BothText("The net is connected.", true);
  } else {
    dlg.BothText("The net is not connected.", true);
    dlg.BothText("It consists of ", false);
    dlg.TermNumber(static_cast<uint32_t>(parts.size()), 1);
    dlg.OutNumberFit(static_cast<uint32_t>(parts.size()), 1);
    dlg.BothText(" disjoint parts.", true);
    for (std::size_t j = 0; j < parts.size(); ++j) {
      dlg.OutText("Transitions:");
      WriteSet(ed, false, parts[j].transitions, static_cast<uint32_t>(j + 1));
      dlg.OutLn();
      dlg.OutText("Places:");
      WriteSet(ed, true, parts[j].places, static_cast<uint32_t>(j + 1));
      dlg.OutLn();
    }
  }
  // Offered for a connected net as well, which then has a single part.
  WriteSeparateParts(ed, parts);
  dlg.OutLn();
}

}  // namespace tirm
