// The reduction of forced transitions: transitions that can never fire are
// deleted as dead, and forced transitions without pre-arcs and conditions
// are merged into the transitions that signal them.

#include <vector>

#include "editor/DeleteOperations.h"

namespace tirm {

namespace {

// One pass over the transitions, with the transitions each one signals kept
// up to date as sources change (entries may be stale: check the list).
class ForcedReduction {
 public:
  explicit ForcedReduction(Editor& ed)
      : ed_(ed),
        removal_(ed.net),
        signalled_(ed.net.LargestNumber(false) + 1),
        seen_(signalled_.size(), 0) {
    for (Node* t : ed.net.Transitions()) {
      for (Node* s : t->signals) {
        if (s != nullptr) signalled_[s->number].push_back(t);
      }
    }
  }

  // The number of transitions removed; changed tells whether anything changed.
  uint32_t Pass(bool& changed) {
    uint32_t count = RemoveDead(changed);
    for (Node* t : ed_.net.NodeVector(false)) {
      if (removal_.Noted(t) || !Eliminable(*t)) continue;
      Eliminate(*t);
      ++count;
      changed = true;
    }
    removal_.Commit();
    return count;
  }

 private:
  bool Alive(const Node* t) const { return !removal_.Noted(t); }

  // The transitions that currently receive signals from s.
  std::vector<Node*> Receivers(const Node* s) {
    std::vector<Node*> receivers;
    ++stamp_;
    for (Node* u : signalled_[s->number]) {
      if (!Alive(u) || seen_[u->number] == stamp_ || !ListHas(s, u->signals)) continue;
      seen_[u->number] = stamp_;
      receivers.push_back(u);
    }
    return receivers;
  }

  static bool DiesWithSource(const Node& t) { return t.conjunction || t.signals.size() == 1; }

  // The message of a removed transition: "Dead transition" or "Transition",
  // " colour" and the coloured node's number and position with colours.
  void WriteTransition(Node& t, std::string_view text, bool both) {
    Dialogue& dlg = ed_.dlg;
    Aggregate* agg = ed_.Coloured() ? t.aggregate : nullptr;
    std::string head(text);
    if (agg != nullptr) head += " colour";
    auto number = [&](uint32_t n, uint32_t width) {
      if (both) dlg.TermNumber(n, width);
      dlg.OutNumber(n, width);
    };
    if (both)
      dlg.BothText(head, false);
    else
      dlg.OutText(head);
    if (agg == nullptr) {
      number(t.number, 1);
    } else {
      number(agg->number, 1);
      if (both) dlg.TermChar(';');
      dlg.OutChar(';');
      number(removal_.CurrentPosition(&t), 0);
    }
  }

  // Removes t from the lists of the transitions it signals.
  void Forget(Node& t) {
    for (Node* u : Receivers(&t)) {
      ListRemove(&t, u->signals);
      if (u->signals.size() < 2) u->conjunction = false;
    }
    removal_.Note(&t);
  }

  void AddSource(Node& u, Node* s) {
    if (ListHas(s, u.signals)) return;
    AddSignalSource(&u, s);
    signalled_[s->number].push_back(&u);
  }

  // Self-forcing transitions that can never fire, and every transition that
  // depends on them alone, are deleted.
  uint32_t RemoveDead(bool& changed) {
    std::vector<Node*> dead;
    std::vector<bool> isDead(signalled_.size(), false);
    for (Node* t : ed_.net.Transitions()) {
      if (!ListHas(t, t->signals)) continue;
      changed = true;
      if (DiesWithSource(*t)) {
        dead.push_back(t);
        isDead[t->number] = true;
      } else {
        ListRemove(t, t->signals);
      }
    }
    for (std::size_t i = 0; i < dead.size(); ++i) {
      for (Node* u : Receivers(dead[i])) {
        if (isDead[u->number] || !DiesWithSource(*u)) continue;
        isDead[u->number] = true;
        dead.push_back(u);
      }
    }
    uint32_t count = 0;
    for (Node* t : ed_.net.NodeVector(false)) {
      if (!isDead[t->number]) continue;
      WriteTransition(*t, "Dead transition", true);
      ed_.dlg.BothText(" deleted.", true);
      Forget(*t);
      ++count;
    }
    return count;
  }

  bool Eliminable(const Node& t) const {
    if (t.signals.empty() || !t.preArcs.empty() || !t.conditions.empty()) return false;
    if (ListHas(&t, t.signals)) return false;  // self-forcing: the next pass
    return t.signals.size() == 1 || (!t.conjunction && t.postArcs.empty());
  }

  void Eliminate(Node& t) {
    WriteTransition(t, "Transition", false);
    ed_.dlg.OutText(" eliminated.");
    ed_.dlg.OutLn();
    const std::vector<Node*> receivers = Receivers(&t);
    if (t.signals.size() == 1) {
      Node* s = t.signals.front();
      for (const BagCell& cell : t.postArcs)
        ed_.net.SetArc(s, cell.node, cell.count + ed_.net.ArcWeight(s, cell.node));
      for (Node* u : receivers) AddSource(*u, s);
    } else {
      const NodeList sources = t.signals;
      for (Node* u : receivers) {
        for (Node* s : sources) {
          if (s != u) AddSource(*u, s);
        }
      }
    }
    Forget(t);
  }

  Editor& ed_;
  NodeRemoval removal_;
  std::vector<std::vector<Node*>> signalled_;
  std::vector<uint32_t> seen_;  // stamp of the last Receivers call that met it
  uint32_t stamp_ = 0;
};

}  // namespace

void ReduceForcedTransitions(Editor& ed) {
  uint32_t count = 0;
  for (bool changed = true; changed && ed.net.TransitionCount() > 0;) {
    changed = false;
    ForcedReduction pass(ed);
    count += pass.Pass(changed);
  }
  ed.dlg.TermNumber(count, 0);
  ed.dlg.OutNumberFit(count, 1);
  ed.dlg.BothText(
      ed.Coloured() ? " forced transition colours eliminated." : " forced transitions eliminated.",
      true);
}

}  // namespace tirm
