// Decomposition of the net into elementary modules: the smallest place sets
// closed under the neighbourhoods of their transitions, each written as a
// net file of its own.

#include <vector>

#include "editor/Composition.h"
#include "editor/DeleteOperations.h"
#include "netio/NetFile.h"

namespace tirm {

namespace {

// The tables below are indexed by node number and have one entry more than this, so that 65535
// itself is a valid index.
constexpr uint32_t LargestNodeNumber = 65535;

bool HasArcs(const Node& node) {
  return !node.preArcs.empty() || !node.postArcs.empty();
}

}  // namespace

// Both tables are kept over all modules, so a place or transition belongs to at most one of them.
std::vector<Module> ElementaryModules(const Net& net) {
  std::vector<bool> placeSeen(LargestNodeNumber + 1, false);
  std::vector<bool> transitionSeen(LargestNodeNumber + 1, false);
  std::vector<Module> modules;
  for (Node* start : net.Places()) {
    // A place without arcs and tokens starts no module, while a marked place without arcs forms
    // one by itself.
    if (placeSeen[start->number] || (!HasArcs(*start) && start->marking == 0)) continue;
    Module module;
    placeSeen[start->number] = true;
    module.places.push_back(start);
    // The list of places is also the queue of the search: places appended below are visited by
    // this same loop. It runs by index because appending may move the elements. If place 1 is
    // joined to place 2 by a transition, visiting 1 appends 2, and 2 is then visited in turn.
    for (std::size_t i = 0; i < module.places.size(); ++i) {
      const Node* p = module.places[i];
      for (const Bag* arcs : {&p->preArcs, &p->postArcs}) {
        for (const BagCell& cell : *arcs) {
          Node* t = cell.node;
          if (transitionSeen[t->number]) continue;
          transitionSeen[t->number] = true;
          module.transitions.push_back(t);
          for (const Bag* tArcs : {&t->preArcs, &t->postArcs}) {
            for (const BagCell& tc : *tArcs) {
              if (placeSeen[tc.node->number]) continue;
              placeSeen[tc.node->number] = true;
              module.places.push_back(tc.node);
            }
          }
        }
      }
    }
    modules.push_back(std::move(module));
  }
  return {modules.rbegin(), modules.rend()};
}

namespace {

// The module as a net of its own: its places and transitions, the condition
// places outside it as unmarked places without arcs, and the transitions
// outside it that signal its transitions. Conditions and signals are kept
// only between nodes of that net.
class ModuleNet {
 public:
  // All nodes are copied before any arc, condition, signal or aggregate, because these are built
  // by looking up the copies by number in the two tables.
  ModuleNet(const Net& net, const Module& module, bool coloured)
      : places_(LargestNodeNumber + 1, nullptr), transitions_(LargestNodeNumber + 1, nullptr) {
    sub_.name = net.name;
    for (const Node* p : module.places) Copy(*p);
    for (const Node* t : module.transitions) Copy(*t);
    for (const Node* t : module.transitions) {
      for (const BagCell& cell : t->conditions) {
        // A place of the module, or one copied for an earlier condition, is already in the table.
        // The test keeps its tokens from being cleared and its number from being used twice.
        if (places_[cell.node->number] != nullptr) continue;
        Node* p = Copy(*cell.node);
        p->marking = p->savedMarking = p->icp = p->savedIcp = 0;
      }
      for (const Node* s : t->signals) {
        if (s != nullptr && transitions_[s->number] == nullptr) Copy(*s);
      }
    }
    // Walking the arcs of the places alone enters each arc once. The module contains every
    // transition next to its places, so both lookups find a copy.
    for (const Node* p : module.places) {
      for (const BagCell& cell : p->preArcs)
        sub_.SetArc(transitions_[cell.node->number], places_[p->number], cell.count);
      for (const BagCell& cell : p->postArcs)
        sub_.SetArc(places_[p->number], transitions_[cell.node->number], cell.count);
    }
    // This covers the signalling transitions from outside as well, so their own conditions and
    // signals are kept where the other node was copied too.
    for (const Node* t : originals_) AddConditionsAndSignals(*t);
    if (coloured) CopyAggregates(net);
  }

  Net& Get() { return sub_; }

 private:
  Node* Copy(const Node& node) {
    // The numbers of the original net are kept. The tables depend on this, and they cannot clash
    // because the new net starts empty.
    Node* copy = CopyNodeValues(sub_, node, node.number);
    (node.isPlace ? places_ : transitions_)[node.number] = copy;
    if (!node.isPlace) originals_.push_back(&node);
    return copy;
  }

  void AddConditionsAndSignals(const Node& t) {
    Node* copy = transitions_[t.number];
    for (const BagCell& cell : t.conditions) {
      if (Node* p = places_[cell.node->number]) BagAdd(copy->conditions, p, cell.count);
    }
    for (const Node* s : t.signals) {
      if (s != nullptr && transitions_[s->number] != nullptr)
        ListInsert(transitions_[s->number], copy->signals);
    }
    // Only sources that were copied count here; a transition that receives no signals in the new
    // net keeps its greedy flag.
    if (!copy->signals.empty()) copy->greedy = false;
  }

  // Needs the finished tables. Colours without a copy are left out and the later ones move up, so
  // a colour may have another position than in the whole net. An aggregate with no copied member
  // is dropped.
  void CopyAggregates(const Net& net) {
    for (bool isPlace : {true, false}) {
      const std::vector<Node*>& map = isPlace ? places_ : transitions_;
      for (const auto& agg : net.Coloured(isPlace)) {
        auto copy = Net::NewAggregate(agg->number, 0);
        copy->name = agg->name;
        for (const Node* member : agg->members) {
          if (member != nullptr && map[member->number] != nullptr)
            copy->members.push_back(map[member->number]);
        }
        if (copy->members.empty()) continue;
        Aggregate* inserted = sub_.InsertAggregate(isPlace, std::move(copy));
        for (Node* member : inserted->members) member->aggregate = inserted;
      }
    }
  }

  Net sub_;
  std::vector<Node*> places_, transitions_;  // by number: the copies
  std::vector<const Node*> originals_;       // the transitions copied
};

void WriteModules(Editor& ed, const std::vector<Module>& modules) {
  for (std::size_t j = 1; j <= modules.size(); ++j) {
    ModuleNet module(ed.net, modules[j - 1], ed.Coloured());
    Net& sub = module.Get();
    // Module 3 of net 12 becomes net 1203. From net number 600 on, all modules carry the number of
    // the net itself.
    sub.number =
        ed.net.number < 600 ? ed.net.number * 100 + static_cast<uint32_t>(j) : ed.net.number;
    WriteNet(ed.dlg, sub, ed.options, ed.NetCode());
  }
}

}  // namespace

// The deletion of isolated nodes changes the edited net itself and remains after the
// decomposition, which is why consent is asked first.
void Decompose(Editor& ed) {
  Dialogue& dlg = ed.dlg;
  dlg.TermText("Before performing decomposition isolated node(colour)s ");
  dlg.TermText("have to be deleted.", true);
  if (!dlg.AskYesNo("ok")) return;
  DeleteIsolatedNodes(ed);
  if (ed.net.PlaceCount() == 0) {
    return dlg.TermText("The remaining net has no places: nothing to decompose.", true);
  }
  dlg.BothText("Decomposition:", true);
  const std::vector<Module> modules = ElementaryModules(ed.net);
  dlg.BothText("The remaining net ", false);
  // A single module would only repeat the net, so no file is written for it.
  if (modules.size() == 1) {
    dlg.BothText("is an elementary module.", true);
    return;
  }
  dlg.BothText(" consists of ", false);
  dlg.TermNumber(static_cast<uint32_t>(modules.size()), 0);
  dlg.OutNumberFit(static_cast<uint32_t>(modules.size()), 1);
  dlg.BothText(" elementary modules.", true);
  if (modules.size() > 1) WriteModules(ed, modules);
}

}  // namespace tirm
