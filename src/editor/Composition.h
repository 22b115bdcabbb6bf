#pragma once
// The operations behind the editor's composition menu: merging two nodes,
// doubling nodes, merging the net with a second one, and decomposing it into
// elementary modules.

#include <vector>

#include "editor/Editor.h"

namespace tirm {

// Fuses two nodes of one kind: the one with the lower number is kept and
// takes over the other's arcs (multiplicities added), tokens, condition arcs
// and signals; the other is deleted. Null ("error1" for two kinds, "error2"
// for one node twice) when nothing was done.
Node* FuseNodes(Editor& ed, Node* a, Node* b);
void MergeNodes(Editor& ed);
void DoubleNode(Editor& ed);
void MergeNets(Editor& ed);
void Decompose(Editor& ed);

// The elementary modules of the net in the order of the module list (each
// new module at the front): from the lowest place not yet in a module that
// has arcs or tokens, the places closed under the pre- and post-places of
// their transitions.
struct Module {
  std::vector<Node*> places;
  std::vector<Node*> transitions;
};
std::vector<Module> ElementaryModules(const Net& net);

// A copy of the node's own values (name, tokens, clock position, priority,
// flags) under another number in another net; arcs, conditions and signals
// are not copied. The number must be free in target.
Node* CopyNodeValues(Net& target, const Node& node, NodeNumber number);

// a + b, staying at the largest value instead of wrapping.
uint32_t SaturatedSum(uint32_t a, uint32_t b);

}  // namespace tirm
