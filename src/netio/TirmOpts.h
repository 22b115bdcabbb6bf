#pragma once
// The options record of the whole program, its dialogues, its display and the
// options file.

#include <array>
#include <cstdint>
#include <string>

#include "shell/ReadWrite.h"

namespace tirm {

class Net;

struct NetOptions {
  // net options
  char tokenType = 'B';  // 'B' black, 'C' coloured
  bool arcTimed = false;
  char firingRule = 'N';  // 'N', 'D', 'S'
  bool synchros = false;
  bool greediness = false;
  bool priorities = false;
  uint32_t lineLength = 80;
  // name options
  bool transitionNames = false;   // W
  bool transitionColours = false;  // C
  bool placeNames = false;         // V
  bool placeColours = false;       // F
  // options of the analyses, kept in the same record and file
  uint32_t maxDepth = NoNode;
  bool useBadPredicate = false;
  uint32_t circuitState = 0;
  bool circuitFlag = false;
  bool circuitTransitionValues = true;
  std::array<bool, 7> circuitSelection{false, false, false, false, false, false, true};
  char invariantFormat = 'T';  // 'T', 'E', '#', 'S', 'N'
  bool invariantsOfPlaces = true;
  bool invariantNonReachability = false;
  bool incidenceMatrix = true;
  // not saved
  bool symmetricalReduction = false;
  bool stubbornReduction = false;
  bool diamondReduction = false;
  bool stubbornSetting = true;
  // reserved: kept, written and read back unchanged
  uint32_t reservedNumber = 1;
  std::array<bool, 24> reserved{};  // defaults set by DefaultReserved()

  NetOptions();
  bool Coloured() const { return tokenType == 'C'; }
  // The effective rule: arc timed forces 'N'.
  char EffectiveRule() const { return arcTimed ? 'N' : firingRule; }
};

}  // namespace tirm
