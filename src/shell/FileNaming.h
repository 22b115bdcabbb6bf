#pragma once
// File categories, the default file name and the command buffer.

#include <cstdint>
#include <string>
#include <string_view>

namespace tirm {

// Category codes; add AskNot (100) to take the default name without asking.
enum FileCategory : uint32_t {
  CatMarking = 4,
  CatPriorities = 5,
  CatTimeIntervals = 6,
  CatStates = 7,
  CatResults = 8,
  CatPetriNet = 9,
  CatSynchronisation = 10,
  CatCircuits = 11,
  CatSteps = 12,
  CatDurations = 13,
  CatInvariants = 14,
  CatGraph = 15,
  CatSessionReport = 16,
  CatOptions = 18,
  CatCommands = 19,
  CatColnet = 20,
  CatInitialTimes = 21,
  CatFormula = 22,
  CatProof = 23,
  CatValues = 24,
  CatPredicate = 25,
  CatTrace = 26,
  CatArcs = 27,
  CatProofsCounterexamples = 28,
};
inline constexpr uint32_t AskNot = 100;

// Result bits of OpenCategoryFile.
inline constexpr uint32_t InputFileOpen = 1;
inline constexpr uint32_t OutputFileOpen = 2;

struct CategoryInfo {
  std::string_view extension;  // three letters
  std::string_view heading;
};
CategoryInfo CategoryOf(uint32_t category);

// State of the file-name dialogue.
struct FileNamingState {
  std::string defaultName = "net00.pnt";
  std::string inputName;
  std::string outputName;
  std::string pattern = "*.pnt";
  std::string heading = "Petri net";
  bool automaticNaming = false;
};

// The recorded keys of the session, headed by the options line. It grows as
// needed, so a long session is recorded whole; keys typed after a replay are
// appended.
class CommandBuffer {
 public:
  static constexpr std::size_t Capacity = std::size_t{1} << 24;

  bool BatchMode() const { return batch_; }
  // Suspends or restores batch mode; the keys stay as they are.
  void SetBatchMode(bool on) { batch_ = on; }
  // The user left batch mode with H: the keys not yet replayed are dropped,
  // so that the keys typed next follow the ones really replayed.
  void LeaveBatch();
  // Replay: the next recorded key, or false when the buffer is exhausted
  // (batch mode then ends).
  bool NextKey(unsigned char& key);
  // Recording: appends a key typed at the console (dropped beyond Capacity).
  void Record(unsigned char key);
  // Starts a new recording (empties the buffer).
  void Clear();
  // Loads the keys of a command file for replay from position 0 and switches
  // batch mode on.
  void LoadForReplay(std::string keys);
  // The keys of the options line at the head of the buffer, taken for
  // replaying the options: the index moves past them.
  std::string_view Remaining() const;
  void Skip(std::size_t count);
  const std::string& Keys() const { return keys_; }
  std::size_t Index() const { return index_; }

 private:
  std::string keys_;
  std::size_t index_ = 0;  // next position to replay
  bool batch_ = false;
};

}  // namespace tirm
