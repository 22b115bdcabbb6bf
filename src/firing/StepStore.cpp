// The step store: numbers in order of first storage, lookup by hash.
#include "firing/StepStore.h"

#include <algorithm>
#include <new>

#include "shell/Dialogue.h"

namespace tirm {

namespace {

// Gives each distinct list of transition indices a number from 1 upward and turns stored steps
// back into text. StoreStep hashes the list, probes table_ through SlotOf and, for a new list,
// appends to words_, hashes_ and starts_; these and table_ have to agree, and StepCount follows
// from starts_ alone. The writing side looks up the labels of a step, lets NodeEntryLines break
// them into lines and sends the joined text to the Dialogue. The limit here is 67,108,864 entries
// of four bytes, 256 MiB.
constexpr std::size_t DefaultWordLimit = std::size_t{1} << 26;

// OutNumberFit: right-aligned in width, wider when the number needs it.
std::string RightAligned(uint32_t value, uint32_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits;
  std::string text(width - digits.size(), ' ');
  text.append(digits);
  return text;
}

// OutNumber: the same with at least one blank in front.
std::string OutColumn(uint32_t value, uint32_t width) {
  if (width == 0) return std::to_string(value);
  std::string text(1, ' ');
  text.append(std::to_string(value));
  return text.size() >= width ? text : RightAligned(value, width);
}

// Collects the written lines and breaks them the way the node-set writer does.
class LineBuilder {
 public:
  explicit LineBuilder(uint32_t lineLength) : lineLength_(lineLength) {}
  void Start(std::string label) {
    current_ = std::move(label);
    // Five columns are counted whatever the label's length, which is exact for a number of four
    // characters and its colon.
    column_ = 5;
  }
  // Wraps when an entry needing `need` more columns would not fit.
  void WrapIf(bool wrap) {
    if (!wrap) return;
    lines_.push_back(std::move(current_));
    current_ = "     ";
    column_ = 5;
  }
  void Put(const std::string& text, uint32_t advance) {
    current_ += text;
    column_ += advance;
  }
  uint32_t Column() const { return column_; }
  uint32_t LineLength() const { return lineLength_; }
  std::vector<std::string> Finish() {
    lines_.push_back(std::move(current_));
    return std::move(lines_);
  }

 private:
  uint32_t lineLength_;
  uint32_t column_ = 5;
  std::string current_;
  std::vector<std::string> lines_;
};

void PutName(LineBuilder& out, const std::string& name) {
  if (name.empty()) return;
  std::string text(1, '.');
  text.append(name);
  out.Put(text, static_cast<uint32_t>(text.size()));
}

}  // namespace

// The leading 0 in starts_ makes StepCount 0 and lets step 1 be read like the others, from
// starts_[n-1] to starts_[n]. The table size must stay a power of two, because slots are found by
// masking.
StepStore::StepStore() : starts_{0}, table_(1024, 0), wordLimit_(DefaultWordLimit) {}

uint64_t StepStore::HashOf(std::span<const uint32_t> transitions) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ transitions.size();
  for (uint32_t t : transitions) {
    h ^= t + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
  }
  return h ^ (h >> 31);
}

// Linear probing: yields the slot of an equal step or else the first free one, where the step
// would go. The loop ends because StoreStep keeps at least half the table free. Equal hashes do
// not suffice; the lists themselves decide.
uint32_t StepStore::SlotOf(std::span<const uint32_t> transitions, uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t slot = hash & mask;
  while (table_[slot] != 0) {
    const StepNumber n = table_[slot];
    if (hashes_[n - 1] == hash) {
      auto stored = StepTransitions(n);
      if (std::equal(stored.begin(), stored.end(), transitions.begin(), transitions.end())) break;
    }
    slot = (slot + 1) & mask;
  }
  return static_cast<uint32_t>(slot);
}

void StepStore::GrowTable() {
  // Built aside and swapped in at the end, so a failed allocation leaves the old table intact.
  // Stored steps are distinct, hence a free slot is sought without comparing lists.
  std::vector<uint32_t> bigger(table_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (StepNumber n = 1; n <= StepCount(); ++n) {
    std::size_t slot = hashes_[n - 1] & mask;
    while (bigger[slot] != 0) slot = (slot + 1) & mask;
    bigger[slot] = n;
  }
  table_.swap(bigger);
}

StepNumber StepStore::FindStep(std::span<const uint32_t> transitions) const {
  if (transitions.empty()) return 0;
  return table_[SlotOf(transitions, HashOf(transitions))];
}

StepNumber StepStore::StoreStep(std::span<const uint32_t> transitions) noexcept {
  if (transitions.empty()) return 0;
  const uint64_t hash = HashOf(transitions);
  uint32_t slot = SlotOf(transitions, hash);
  if (table_[slot] != 0) return table_[slot];
  // Refused before anything is changed. The flag then stays set until ResetStepStore, even when a
  // shorter step is stored later.
  if (words_.size() + transitions.size() > wordLimit_) {
    outOfMemory_ = true;
    return 0;
  }
  try {
    // Keeps the table at most half full: 512 steps fit 1024 slots, the 513th gives 1026 > 1024 and
    // doubles it. The mask changes with the size, so the slot has to be sought again.
    if ((StepCount() + 1) * 2 > table_.size()) {
      GrowTable();
      slot = SlotOf(transitions, hash);
    }
    words_.insert(words_.end(), transitions.begin(), transitions.end());
    hashes_.push_back(hash);
    // Comes last because StepCount grows with it: until it succeeds, starts_.back() and StepCount
    // describe the old state, to which the handler cuts the other two lists back.
    starts_.push_back(static_cast<uint32_t>(words_.size()));
  } catch (const std::bad_alloc&) {
    // keep the store consistent: drop a half-added step
    words_.resize(starts_.back());
    hashes_.resize(StepCount());
    outOfMemory_ = true;
    return 0;
  }
  // Entered after the appends, since SlotOf reads hashes_ and words_ for a number it meets in the
  // table.
  table_[slot] = StepCount();
  return StepCount();
}

std::vector<uint32_t> StepStore::StepTransitionNumbers(StepNumber n) const {
  std::vector<uint32_t> numbers;
  for (uint32_t t : StepTransitions(n))
    numbers.push_back(t < Labels().size() ? Labels()[t].number : t);
  return numbers;
}

NodeSet StepStore::StepTransitionSet(StepNumber n) const {
  NodeSet set;
  for (uint32_t number : StepTransitionNumbers(n)) NodeSetIncl(set, number);
  return set;
}

// An index without a label is written as a bare number, but coloured output drops it because its
// aggregate is 0. An unknown n has no transitions and leaves just the label.
std::string StepStore::StepText(bool nodeNames, bool colourNames, StepNumber n,
                                uint32_t columnWidth, uint32_t numberWidth, uint32_t lineLength,
                                bool coloured) const {
  std::vector<TransitionLabel> entries;
  for (uint32_t t : StepTransitions(n)) {
    if (t < Labels().size()) {
      entries.push_back(Labels()[t]);
    } else {
      entries.emplace_back();
      entries.back().number = t;
    }
  }
  std::string text;
  for (const auto& line :
       NodeEntryLines(entries, nodeNames, columnWidth, RightAligned(n, numberWidth) + ":",
                      lineLength, coloured, colourNames)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::vector<std::string> NodeEntryLines(const std::vector<TransitionLabel>& entries, bool nodeNames,
                                        uint32_t width, std::string label, uint32_t lineLength,
                                        bool coloured, bool colourNames) {
  LineBuilder out(lineLength);
  out.Start(std::move(label));
  const uint32_t w = width;
  if (!coloured) {
    for (const auto& entry : entries) {
      // With w = 4, no names and line length 80, an entry counts 6 columns from column 5 on:
      // twelve fit, and the thirteenth wraps because 77 + 5 > 80. A name's real length is counted
      // after it is written, so a long one can pass the limit.
      out.WrapIf((nodeNames && out.Column() + w + 18 > lineLength) ||
                 out.Column() + w + 1 > lineLength);
      out.Put(OutColumn(entry.number, w), w + 1);
      if (nodeNames) PutName(out, entry.name);
      out.Put(",", 1);
    }
    return out.Finish();
  }
  std::vector<TransitionLabel> members;
  for (const auto& entry : entries)
    if (entry.aggregate != 0) members.push_back(entry);
  // Brings the colours of one coloured transition together, whatever their dense indices.
  // Aggregate 12 with colour 3 in width 4 becomes two blanks and 12;3 with a comma.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
    return a.aggregate != b.aggregate ? a.aggregate < b.aggregate : a.colour < b.colour;
  });
  for (const auto& m : members) {
    const uint32_t c = out.Column();
    out.WrapIf((nodeNames && colourNames && c + 2 * w + 36 > lineLength) ||
               ((nodeNames || colourNames) && c + 2 * w + 19 > lineLength) ||
               c + 2 * (w + 1) > lineLength);
    out.Put(OutColumn(m.aggregate, w), w + 1);
    if (nodeNames) PutName(out, m.aggregateName);
    std::string colour(1, ';');
    colour.append(std::to_string(m.colour));
    out.Put(colour, w + 1);
    if (colourNames) PutName(out, m.name);
    out.Put(",", 1);
  }
  return out.Finish();
}

void StepStore::WriteStep(Dialogue& dlg, bool toTerminal, bool nodeNames, bool colourNames,
                          StepNumber n, uint32_t columnWidth, uint32_t numberWidth) const {
  const std::string text =
      StepText(nodeNames, colourNames, n, columnWidth, numberWidth, dlg.LineLength(), coloured_);
  const bool old = toTerminal ? dlg.RedirectToTerminal(true) : dlg.OutputIsTerminal();
  std::size_t from = 0;
  // The <= lets the last line through; from then becomes text.size() + 1, which ends the loop.
  while (from <= text.size()) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    dlg.OutLn();
    dlg.OutText(std::string_view(text.data() + from, to - from));
    from = to + 1;
  }
  if (toTerminal) dlg.RedirectToTerminal(old);
}

void StepStore::WriteAllSteps(Dialogue& dlg, bool toTerminal, uint32_t columnWidth) const {
  for (StepNumber n = 1; n <= StepCount(); ++n)
    WriteStep(dlg, toTerminal, true, true, n, columnWidth);
}

// Labels, word limit and the coloured setting survive. Numbers handed out earlier no longer name
// their steps.
void StepStore::ResetStepStore() {
  words_.clear();
  words_.shrink_to_fit();
  hashes_.clear();
  hashes_.shrink_to_fit();
  starts_.assign(1, 0);
  table_.assign(1024, 0);
  outOfMemory_ = false;
}

}  // namespace tirm
