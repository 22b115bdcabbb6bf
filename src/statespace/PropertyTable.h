#pragma once
// The property table: what the analyses have found out about the current net,
// one entry per property, each "Y", "N" or "?". Setting an entry writes its
// sentence, reports a contradiction with an earlier value and derives further
// entries by fixed rules.

#include <array>

#include "netio/Options.h"
#include "shell/Dialogue.h"

namespace tirm {

// The numbers of the entries. Entry 0 is the table's own status.
namespace prop {
inline constexpr int Status = 0;
inline constexpr int Subconservative = 1;        // SCV
inline constexpr int StaticConflictFree = 2;     // SCF
inline constexpr int SourceTransitions = 3;      // Ft0
inline constexpr int SinkTransitions = 4;        // tF0
inline constexpr int SourcePlaces = 5;           // Fp0
inline constexpr int SinkPlaces = 6;             // pF0
inline constexpr int CoveredByPInvariants = 7;   // CPI
inline constexpr int CoveredByTInvariants = 8;   // CTI
inline constexpr int Bounded = 9;                // B
inline constexpr int StructurallyBounded = 10;   // SB
inline constexpr int Reversible = 11;            // REV
inline constexpr int DeadStates = 12;            // DSt
inline constexpr int BadStates = 13;             // BSt
inline constexpr int DeadTransitions = 14;       // DTr
inline constexpr int DynamicConflictFree = 15;   // DCF
inline constexpr int Live = 16;                  // L
inline constexpr int LiveIgnoringDead = 17;      // LV
inline constexpr int LiveAndBounded = 18;        // L&B
inline constexpr int WeaklyLive = 19;            // WL
inline constexpr int CollectivelyLive = 20;      // CL
inline constexpr int PlainPlaceTransition = 21;  // internal
inline constexpr int Conservative = 22;
inline constexpr int Marked = 23;
inline constexpr int MarkedWithOneToken = 24;
inline constexpr int CleanTrap = 25;
inline constexpr int OneMinimalTInvariant = 26;
inline constexpr int Safe = 27;
inline constexpr int MinimalPath = 39;
inline constexpr int Count = 48;
}  // namespace prop

class PropertyTable {
 public:
  PropertyTable() { entries_.fill('?'); }

  // The entry's letter: 'Y', 'N' or '?' (entry 0: '?', 'C' or '+').
  char Get(int entry) const { return entries_.at(entry); }
  bool Is(int entry, char value) const { return Get(entry) == value; }

  // Entry 0: '?' = the elementary properties must be computed again,
  // 'C' = computed but the static conflicts not printed, '+' = all done.
  char Status() const { return entries_[prop::Status]; }
  void SetStatus(char status) { entries_[prop::Status] = status; }
  // After an edit of the net or a change of the options.
  void SetUnknown() { entries_[prop::Status] = '?'; }
  // Entries 1 to 47 back to '?', silently.
  void ResetEntries();
  // One entry (1..47) back to '?', silently: a result that held only for a
  // graph no longer held, such as the bad states of a discarded graph.
  void SetEntryUnknown(int entry);

  // Sets entry (1..47) to value 'Y' or 'N': the sentence, the reset message
  // on a contradiction, then the derivations (each a full SetProperty).
  // The options tell a timed net (reset text) and a coloured one (sentence
  // of entry 14, derivations of entry 16).
  void SetProperty(Dialogue& dlg, const NetOptions& options, int entry, char value);

  // The table: abbreviations, then a blank, the letter and two blanks per
  // entry; with secondRow also entries 21 to 40. To the current output, or
  // to the terminal with toTerminal.
  void ShowProperties(Dialogue& dlg, const NetOptions& options, bool secondRow,
                      bool toTerminal = false) const;

 private:
  void WriteSentence(Dialogue& dlg, const NetOptions& options, int entry, char value) const;
  void Derive(Dialogue& dlg, const NetOptions& options, int entry, char value);

  std::array<char, prop::Count> entries_{};
};

}  // namespace tirm
