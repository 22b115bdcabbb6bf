#pragma once
// The analysis menu and the elementary structural properties of the net:
// cheap checks on the structure alone that fill the property table, and the
// static conflicts among them.

#include <cstdint>
#include <vector>

namespace tirm {

struct Session;

// The menu loop, from the main menu's A (after the net-present check) to Q.
void AnalysisSession(Session& session);

// The computation on entry. withOptions runs the name-options dialogue
// before the static conflicts; askConflicts asks "Print the static
// conflicts", printConflicts prints them without asking.
void ElementaryProperties(Session& session, bool withOptions, bool askConflicts,
                          bool printConflicts);

// One entry of the conflict list: a transition and the transitions that
// share a pre-place with it.
struct StaticConflict {
  uint16_t transition = 0;
  std::vector<uint16_t> partners;  // ascending
};

// The conflict list in transition order.
std::vector<StaticConflict> ComputeStaticConflicts(const Session& session);

// The static conflicts: property SCF, the table status and the printing.
void StaticConflicts(Session& session, bool askConflicts, bool printConflicts);

}  // namespace tirm
