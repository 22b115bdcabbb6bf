#pragma once
// The options record of the whole program, its dialogues, its display and the
// options file.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/Net.h"
#include "shell/Dialogue.h"

namespace tirm {

class Net;

// What the options dialogue needs from the net when the token type changes;
// an empty callable counts as "no" (or does nothing).
struct OptionsNetHooks {
  // The net has at least one place or transition.
  std::function<bool()> hasNodes;
  // The net has coloured places or transitions (aggregates).
  std::function<bool()> hasColouredNodes;
  // "Forget the colour structure": releases every aggregate.
  std::function<void()> releaseColours;
  // The folding dialogue, run after "Fold the net" was answered yes.
  std::function<void()> foldNet;
};

// The model checking options, kept for the whole program run (not saved).
struct ModelCheckingOptions {
  bool total = true;         // consider the structure as total
  bool paths = true;         // write proof paths
  bool trace = false;        // not only witnesses and counterexamples
  bool topLevelOnly = true;  // paths for the top level formula only
  bool separateFile = false;
};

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
  bool transitionNames = false;    // W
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
  ModelCheckingOptions modelChecking;
  // reserved: kept, written and read back unchanged
  uint32_t reservedNumber = 1;
  std::array<bool, 24> reserved{};  // defaults set by DefaultReserved()

  NetOptions();
  bool Coloured() const { return tokenType == 'C'; }
  // The effective rule: arc timed forces 'N'.
  char EffectiveRule() const { return arcTimed ? 'N' : firingRule; }
  // Synchronisation sets are used only with the rule 'N'.
  bool UseSynchros() const { return synchros && EffectiveRule() == 'N'; }
  // Every option of the options line gets its default.
  void SetLineDefaults();

  // The dialogue of main-menu choice O; the line length is passed on to dlg.
  void OptionsDialogue(Dialogue& dlg, const OptionsNetHooks& net);
  // The net options, to the current output.
  void ShowOptions(Dialogue& dlg) const;
  void NameOptionsDialogue(Dialogue& dlg, bool forPlaces, bool forTransitions);
  void ShowNameOptions(Dialogue& dlg, bool forPlaces, bool forTransitions, bool withLetters) const;
  // At start-up, from "OPTIONS.vrk" in dlg's working directory, or defaults.
  void LoadOptions(Dialogue& dlg);
  // At quit, to "OPTIONS.vrk" (replacing it), with a note on the output.
  void SaveOptions(Dialogue& dlg) const;
  // Empties the command buffer and records the options line at its head.
  void RecordOptions(Dialogue& dlg) const;
  // Reads the options line from the head of the command buffer (batch mode).
  void ReplayOptions(Dialogue& dlg);

  // The options line: numbers right-aligned in their columns (file) or each
  // with one blank in front (command buffer), " :", three letters, 45 flags.
  std::string OptionsLine(bool forFile) const;
  // Reads an options line; fields that are missing or out of range keep
  // their defaults. Returns the number of characters consumed.
  std::size_t ParseOptionsLine(std::string_view line);

 private:
  std::array<bool*, 45> Flags();
};

// How node lists of one kind are written under the name options: names and
// colour names as the options ask, coloured nodes when the tokens are.
NodeWriteOptions NodeWriteOptionsFor(const NetOptions& options, bool isPlace);

}  // namespace tirm
