#pragma once
// The elementary structural properties of the net:
// cheap checks on the structure alone that fill the property table, and the
// static conflicts among them.

#include "net/NodeContainers.h"

namespace tirm {

struct Session;
class Net;
struct Node;

// The computation on entry. withOptions runs the name-options dialogue
// before the static conflicts; askConflicts asks "Print the static
// conflicts", printConflicts prints them without asking.
void ElementaryProperties(Session& session, bool withOptions, bool askConflicts,
                          bool printConflicts);

// The nodes of the set with the names the name options ask for, then the
// line end.
void WriteNodeList(Session& session, bool isPlace, const NodeSet& set);

// Some transition shares a pre-place with another one.
bool HasStaticConflicts(const Net& net);
// The transitions that share a pre-place with t, without t itself. The
// conflict list is written one transition at a time, so that a place shared
// by many transitions costs no list of all pairs.
NodeSet StaticConflictPartners(const Node& t);

// The static conflicts: property SCF, the table status and the printing.
void StaticConflicts(Session& session, bool askConflicts, bool printConflicts);

}  // namespace tirm
