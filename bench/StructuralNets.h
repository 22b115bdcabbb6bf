#pragma once
// Nets for the structural benchmarks: disjoint unions of copies of a public
// net, and a connected ring of dining philosophers.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "net/Net.h"
#include "netio/NetFile.h"
#include "shell/Console.h"

namespace tirm::bench {

inline void ReadPublic(Net& net, const std::string& name) {
  ScriptConsole console{""};
  Dialogue dlg(console, TIRM_NETS);
  dlg.Naming().defaultName = name;
  dlg.OpenCategoryFile(true, false, CatPetriNet + AskNot);
  if (!ReadNetFile(dlg, net, false)) std::abort();
  dlg.CloseFiles(true, false);
}

// Copies of the net side by side until about `nodes` nodes.
inline void BuildUnion(Net& net, const std::string& name, uint32_t nodes) {
  Net part;
  ReadPublic(part, name);
  const uint32_t places = part.LargestNumber(true), transitions = part.LargestNumber(false);
  const uint32_t copies =
      std::max<uint32_t>(1, nodes / (part.PlaceCount() + part.TransitionCount()));
  for (uint32_t k = 0; k < copies; ++k) {
    for (const Node* p : part.Places()) {
      Node* q = net.NewNode(static_cast<NodeNumber>(p->number + k * places), true);
      q->marking = p->marking;
    }
    for (const Node* t : part.Transitions()) {
      Node* u = net.NewNode(static_cast<NodeNumber>(t->number + k * transitions), false);
      for (const BagCell& c : t->preArcs)
        net.SetArc(net.FindNode(c.node->number + k * places, true), u, c.count);
      for (const BagCell& c : t->postArcs)
        net.SetArc(u, net.FindNode(c.node->number + k * places, true), c.count);
    }
  }
}

// n philosophers in a ring: think, fork, left and eat places; take the left
// fork, take the right fork, put both back.
inline void BuildPhilosophers(Net& net, uint32_t n) {
  auto place = [&](uint32_t kind, uint32_t i) {
    return net.NewNode(static_cast<NodeNumber>(4 * (i % n) + kind + 1), true);
  };
  auto transition = [&](uint32_t kind, uint32_t i) {
    return net.NewNode(static_cast<NodeNumber>(3 * i + kind + 1), false);
  };
  for (uint32_t i = 0; i < n; ++i) {
    place(0, i)->marking = 1;
    place(1, i)->marking = 1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    Node *left = transition(0, i), *right = transition(1, i), *back = transition(2, i);
    net.SetArc(place(0, i), left, 1);
    net.SetArc(place(1, i), left, 1);
    net.SetArc(left, place(2, i), 1);
    net.SetArc(place(2, i), right, 1);
    net.SetArc(place(1, i + 1), right, 1);
    net.SetArc(right, place(3, i), 1);
    net.SetArc(place(3, i), back, 1);
    net.SetArc(back, place(0, i), 1);
    net.SetArc(back, place(1, i), 1);
    net.SetArc(back, place(1, i + 1), 1);
  }
}

}  // namespace tirm::bench
