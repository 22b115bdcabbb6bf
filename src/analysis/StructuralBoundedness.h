#pragma once
// Menu entry S: structural boundedness of the underlying place/transition
// net, a weighting y >= 1 of the places that no transition increases
// (y . C <= 0), sought by the phase-one simplex.

#include "analysis/Simplex.h"

namespace tirm {

struct Session;
class Net;

// One row per transition over the place columns (1..P) with its column of
// the incidence matrix and a slack column of its own; rows with a negative
// right-hand side are negated and get an artificial column.
SimplexTableau StructuralBoundednessTableau(const Net& net);

void DecideStructuralBoundedness(Session& session);

}  // namespace tirm
