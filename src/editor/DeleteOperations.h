#pragma once
// The operations behind the editor's delete menu: nodes, colours, all input
// or output arcs of a coloured node, isolated nodes, and the reduction of
// forced transitions.

#include <unordered_map>
#include <vector>

#include "editor/Editor.h"

namespace tirm {

// Deletes colour position (from 1) of the coloured node; a coloured node left
// without colours is removed too. True when that happened.
bool DeleteColour(Editor& ed, bool isPlace, Aggregate* aggregate, uint32_t position);
void DeleteNodeDialogue(Editor& ed);
void DeleteColours(Editor& ed);
void DeleteNodeArcs(Editor& ed);
void DeleteIsolatedNodes(Editor& ed);
void ReduceForcedTransitions(Editor& ed);

// Deletes many nodes at once with one pass over the net, while the messages
// name each node by the colour position it has when the nodes noted before
// it are gone already.
class NodeRemoval {
 public:
  explicit NodeRemoval(Net& net) : net_(net) {}
  // The node's colour position once the nodes noted so far are removed.
  uint32_t CurrentPosition(const Node* node);
  // Notes the node for removal; true when its coloured node has no colour
  // left then.
  bool Note(Node* node);
  bool Noted(const Node* node) const;
  // Removes the noted nodes from their coloured nodes (dropping coloured
  // nodes left without colours) and deletes them from the net.
  void Commit();

 private:
  Net& net_;
  std::vector<Node*> nodes_;
  NodeSet places_, transitions_;
  std::unordered_map<Aggregate*, std::vector<uint32_t>> removed_;  // sorted positions
};

}  // namespace tirm
