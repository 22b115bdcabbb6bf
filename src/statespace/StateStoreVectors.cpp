// Packed vectors in large blocks, found through an open-addressing table.

#include <sys/mman.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "statespace/HugePages.h"
#include "statespace/PackedWords.h"
#include "statespace/StateStore.h"

namespace tirm {

namespace {

constexpr std::size_t BlockBytes = std::size_t{1} << 16;
constexpr std::size_t HugePage = HugePageBytes;
constexpr uint32_t MaxCount = 4294967294u;

}  // namespace

bool MergeChanges(std::vector<EntryChange>& changes) {
  std::sort(changes.begin(), changes.end(),
            [](const EntryChange& a, const EntryChange& b) { return a.index < b.index; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < changes.size();) {
    EntryChange sum{changes[i].index, 0};
    int64_t gains = 0;
    for (; i < changes.size() && changes[i].index == sum.index; ++i) {
      sum.delta += changes[i].delta;
      if (changes[i].delta > 0) gains += changes[i].delta;
    }
    if (gains > INT32_MAX) return false;
    if (sum.delta != 0) changes[kept++] = sum;
  }
  changes.resize(kept);
  return true;
}

namespace {

using Words = HugeArray<uint64_t>;

// Allocates n words from the budget; nullptr when it is spent.
Words TakeWords(MemoryBudget* budget, std::size_t n, bool zero) {
  const std::size_t bytes = n * sizeof(uint64_t);
  if (budget && !budget->Take(bytes)) return nullptr;
  Words words = TryAllocateHugeArray<uint64_t>(n, zero);
  if (!words && budget) budget->Give(bytes);
  return words;
}

}  // namespace

// Where each entry lies in the packed words: fields never straddle a word.
struct PackLayout {
  std::vector<uint8_t> width;
  std::vector<uint8_t> shift;
  std::vector<uint32_t> word;
  std::vector<uint32_t> mask32;
  std::vector<uint64_t> shift64;     // shift, as the operand of a 64-bit shift
  std::vector<std::size_t> wordEnd;  // one past the last field of each word
  std::vector<uint8_t> wordWidth;    // the width of every field of the word, or 0
  // Each field's word, shift and mask together, for the changes of a few.
  struct Field {
    uint64_t mask;
    uint32_t word;
    uint32_t shift;
  };
  std::vector<Field> field;
  std::size_t words = 1;

  // Lays out fields of at least the given widths; the bits a word has left
  // over are shared among its fields, so that counts grow into them without
  // a repacking of the store (the number of words stays the same).
  void Build(const std::vector<uint8_t>& widths) {
    width = widths;
    Place();
    for (std::size_t first = 0; first < width.size();) {
      std::size_t last = first;
      uint32_t used = 0;
      while (last < width.size() && word[last] == word[first]) used += width[last++];
      for (bool grew = true; grew && used < 64;) {
        grew = false;
        for (std::size_t i = first; i < last && used < 64; ++i)
          if (width[i] < 32) {
            ++width[i];
            ++used;
            grew = true;
          }
      }
      first = last;
    }
    Place();
    mask32.resize(width.size());
    shift64.resize(width.size());
    wordEnd.assign(words, 0);
    wordWidth.assign(words, 0);
    field.resize(width.size());
    for (std::size_t i = 0; i < width.size(); ++i) {
      field[i] = {Mask(i), word[i], shift[i]};
      mask32[i] = static_cast<uint32_t>(Mask(i));
      shift64[i] = shift[i];
      wordEnd[word[i]] = i + 1;
      const bool first = i == 0 || word[i - 1] != word[i];
      if (first || wordWidth[word[i]] != width[i]) wordWidth[word[i]] = first ? width[i] : 0;
    }
  }
  // Each field in the first word with room for it.
  void Place() {
    shift.assign(width.size(), 0);
    word.assign(width.size(), 0);
    words = PlaceFields(
        width.size(), [&](std::size_t i) { return uint32_t{width[i]}; },
        [&](std::size_t i, uint32_t w, uint32_t bit) {
          word[i] = w;
          shift[i] = static_cast<uint8_t>(bit);
        });
  }
  uint64_t Mask(std::size_t i) const { return width[i] >= 64 ? ~0ULL : (1ULL << width[i]) - 1; }
  // Packs v into out; false (out incomplete) when an entry does not fit.
  // Fields are laid out word after word, so one register collects a word.
  bool Pack(std::span<const uint32_t> v, uint64_t* out) const {
    uint32_t overflow = 0;
    const uint32_t* value = v.data();
    const uint32_t* mask = mask32.data();
    const uint64_t* by = shift64.data();
    std::size_t i = 0;
    for (std::size_t w = 0; w < words; ++w) {
      uint64_t collected = 0;
      const std::size_t end = wordEnd[w];
      if (const uint32_t b = wordWidth[w]; b != 0 && b < 32) {
        // fields of one width: a fixed mask and a running shift
        const uint32_t over = ~((1u << b) - 1);
        for (uint32_t at = 0; i < end; ++i, at += b) {
          overflow |= value[i] & over;
          collected |= uint64_t{value[i]} << at;
        }
      }
      for (; i < end; ++i) {
        overflow |= value[i] & ~mask[i];
        collected |= uint64_t{value[i]} << by[i];
      }
      out[w] = collected;
    }
    return overflow == 0;
  }
  uint32_t Get(const uint64_t* in, std::size_t i) const {
    return static_cast<uint32_t>((in[word[i]] >> shift[i]) & Mask(i));
  }
  // Word by word as Pack: a word of fields of one width is shifted along.
  void Unpack(const uint64_t* in, std::span<uint32_t> out) const {
    const std::size_t n = out.size();
    std::size_t i = 0;
    for (std::size_t w = 0; w < words && i < n; ++w) {
      const std::size_t end = std::min(wordEnd[w], n);
      if (const uint32_t b = wordWidth[w]; b != 0 && b < 32) {
        const uint64_t m = (uint64_t{1} << b) - 1;
        for (uint64_t x = in[w] >> shift[i]; i < end; ++i, x >>= b)
          out[i] = static_cast<uint32_t>(x & m);
      }
      for (; i < end; ++i) out[i] = Get(in, i);
    }
  }
};

// Vector n lives in one of two forms. With one packed word per vector the
// table slot holds the word itself and the number (12 bytes) and slotOf
// tells where vector n's slot is: a lookup never leaves the table and no
// block keeps a second copy. With more words the vectors lie in blocks, n
// after n, and a slot holds (position hash << 32) | number (8 bytes). A slot
// with number 0 is empty.
//
// The table is split by the top bits of the hash into segments, each an
// open-addressing table of its own with linear probing that grows by half
// when three quarters of its slots are used: the table grows a little at a
// time, keeps most of its slots in use and never holds an old and a new
// copy of more than one segment. A vector's place in its segment is a
// 32-bit position hash scaled to the segment's size, so that the slots of
// a segment are rebuilt in their order and without the vectors' words.
struct VectorStore::Impl {
  static constexpr std::size_t SlotShift = 14;  // slot indices per block
  static constexpr uint32_t SegmentBits = 3;
  static constexpr uint32_t Segments = 1u << SegmentBits;
  static constexpr uint32_t IndexBits = 32 - SegmentBits;  // of a slot in its segment
  static constexpr uint32_t MaxSlots = 1u << IndexBits;
  // The first sizes of the segments are spread over a growth step, so that
  // they grow one after the other and the table's share of used slots stays
  // near its mean whatever the number of vectors.
  static constexpr uint32_t FirstSlots = 64;
  static uint32_t FirstSize(uint32_t s) { return FirstSlots + s * (FirstSlots / 2) / Segments; }

  struct Segment {
    Words slots;
    uint32_t size = 0;   // slots
    uint32_t count = 0;  // used slots
  };

  PackLayout layout;
  std::size_t blockShift = 0;  // vectors per block = 1 << blockShift
  uint32_t bulkCount = 0;      // the vectors of a bulk load
  std::vector<Words> blocks;
  std::vector<Words> slotBlocks;  // (segment << IndexBits) | slot of vector n, inline form
  std::vector<Segment> segments = std::vector<Segment>(Segments);
  bool inlineKeys = true;
  std::vector<uint64_t> scratch, prefetchScratch, findScratch, readScratch;
  // The OR of the packed words of every stored vector: per field the bits
  // any stored entry uses, so that a repacking needs no more than those.
  std::vector<uint64_t> seen;

  void SetLayout(PackLayout l) {
    layout = std::move(l);
    inlineKeys = layout.words == 1;
    std::size_t per = std::max<std::size_t>(1, BlockBytes / (8 * layout.words));
    blockShift = static_cast<std::size_t>(std::bit_width(per) - 1);
    for (auto* v : {&scratch, &prefetchScratch, &findScratch, &readScratch, &seen})
      v->assign(layout.words, 0);
  }
  std::size_t VectorsPerBlock() const { return std::size_t{1} << blockShift; }
  std::size_t BlockWords() const { return VectorsPerBlock() * layout.words; }
  const uint64_t* At(uint32_t n) const {
    std::size_t k = n - 1;
    return blocks[k >> blockShift].get() + (k & (VectorsPerBlock() - 1)) * layout.words;
  }
  uint64_t* At(uint32_t n) { return const_cast<uint64_t*>(std::as_const(*this).At(n)); }
  uint32_t& SlotOf(uint32_t n) {
    const std::size_t k = n - 1;
    return reinterpret_cast<uint32_t*>(
        slotBlocks[k >> SlotShift].get())[k & ((1u << SlotShift) - 1)];
  }
  uint32_t SlotOf(uint32_t n) const { return const_cast<Impl*>(this)->SlotOf(n); }
  // The packed words of vector n (valid until the next Read).
  const uint64_t* Read(uint32_t n) {
    if (!inlineKeys) return At(n);
    const uint32_t at = SlotOf(n);
    std::memcpy(readScratch.data(), Slot(segments[at >> IndexBits], at & (MaxSlots - 1)), 8);
    return readScratch.data();
  }
  std::size_t SegmentBytes(uint32_t slots) const { return (slots * SlotBytes() + 7) / 8 * 8; }
  std::size_t BytesUsed() const {
    std::size_t bytes = blocks.size() * BlockWords() * 8 + slotBlocks.size() * (4u << SlotShift);
    for (const Segment& g : segments) bytes += SegmentBytes(g.size);
    return bytes;
  }

  uint64_t Hash(const uint64_t* p) const { return HashPackedWords(p, layout.words); }
  // The hash's segment and its position hash (the bits below the segment's).
  static uint32_t SegmentOf(uint64_t h) { return static_cast<uint32_t>(h >> (64 - SegmentBits)); }
  static uint32_t PositionHash(uint64_t h) {
    return static_cast<uint32_t>(h >> (32 - SegmentBits));
  }
  static uint32_t Home(const Segment& g, uint32_t position) {
    return static_cast<uint32_t>((uint64_t{position} * g.size) >> 32);
  }
  std::size_t SlotBytes() const { return inlineKeys ? 12 : 8; }
  const unsigned char* Slot(const Segment& g, uint32_t i) const {
    return reinterpret_cast<const unsigned char*>(g.slots.get()) + std::size_t{i} * SlotBytes();
  }
  unsigned char* Slot(Segment& g, uint32_t i) {
    return reinterpret_cast<unsigned char*>(g.slots.get()) + std::size_t{i} * SlotBytes();
  }
  // The home slot, which may straddle two cache lines. Inlined at once:
  // a call of a function that only prefetches may be dropped as having no
  // effect.
  [[gnu::always_inline]] void PrefetchHome(uint64_t h) const {
    const Segment& g = segments[SegmentOf(h)];
    if (g.size == 0) return;
    const unsigned char* slot = Slot(g, Home(g, PositionHash(h)));
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + SlotBytes() - 1);
  }
  uint32_t NumberAt(const Segment& g, uint32_t i) const {
    uint32_t n;
    std::memcpy(&n, Slot(g, i) + (inlineKeys ? 8 : 0), 4);
    return n;
  }
  bool Matches(const Segment& g, uint32_t i, const uint64_t* p, uint64_t h) const {
    if (inlineKeys) {
      uint64_t key;
      std::memcpy(&key, Slot(g, i), 8);
      return key == p[0];
    }
    uint32_t position;
    std::memcpy(&position, Slot(g, i) + 4, 4);
    if (position != PositionHash(h)) return false;
    // markings are a few words long: a loop, not a library call
    const uint64_t* stored = At(NumberAt(g, i));
    for (std::size_t w = 0; w < layout.words; ++w)
      if (stored[w] != p[w]) return false;
    return true;
  }
  // Enters vector n (packed p, position hash) at slot i of segment s.
  void Put(uint32_t s, uint32_t i, const uint64_t* p, uint32_t position, uint32_t n) {
    unsigned char* slot = Slot(segments[s], i);
    if (inlineKeys) {
      std::memcpy(slot, p, 8);
      std::memcpy(slot + 8, &n, 4);
      SlotOf(n) = (s << IndexBits) | i;
    } else {
      std::memcpy(slot, &n, 4);
      std::memcpy(slot + 4, &position, 4);
    }
  }
  uint32_t Next(const Segment& g, uint32_t i) const { return i + 1 == g.size ? 0 : i + 1; }
  // The slot of segment SegmentOf(h) holding the vector p, or the empty
  // slot where it belongs (the segment has a free slot).
  uint32_t Probe(const uint64_t* p, uint64_t h) const {
    const Segment& g = segments[SegmentOf(h)];
    uint32_t i = Home(g, PositionHash(h));
    while (NumberAt(g, i) != 0 && !Matches(g, i, p, h)) i = Next(g, i);
    return i;
  }
  // The number of the stored vector p, 0 when it is not stored.
  uint32_t Lookup(const uint64_t* p, uint64_t h) const {
    const Segment& g = segments[SegmentOf(h)];
    return g.size == 0 ? 0 : NumberAt(g, Probe(p, h));
  }

  // Room for vector count + 1: a block position or a slot index.
  bool Reserve(uint32_t count, MemoryBudget* budget) {
    if (inlineKeys) {
      if ((std::size_t{count} >> SlotShift) < slotBlocks.size()) return true;
      auto block = TakeWords(budget, (std::size_t{4} << SlotShift) / 8, false);
      if (!block) return false;
      slotBlocks.push_back(std::move(block));
      return true;
    }
    if (std::size_t{count} < blocks.size() * VectorsPerBlock()) return true;
    auto block = TakeWords(budget, BlockWords(), false);
    if (!block) return false;
    blocks.push_back(std::move(block));
    return true;
  }
  // Segment s has room for one more vector; false when memory is spent.
  bool Room(uint32_t s, MemoryBudget* budget) {
    const Segment& g = segments[s];
    if (g.size != 0 && (uint64_t{g.count} + 1) * 4 <= uint64_t{g.size} * 3) return true;
    if (g.size == MaxSlots) return g.count + 1 < MaxSlots;
    return Regrow(s, static_cast<uint32_t>(std::min<uint64_t>(MaxSlots, NextSize(g))), budget);
  }
  // Half as many slots again, or, from a huge page on, whole huge pages near
  // that (growing by a quarter at least): such a segment lies in huge pages
  // alone (see MapHugePages), and a slot in a small page costs a page walk more.
  uint64_t NextSize(const Segment& g) const {
    if (g.size == 0) return FirstSize(static_cast<uint32_t>(&g - segments.data()));
    const uint64_t bytes = (uint64_t{g.size} + g.size / 2) * SlotBytes();
    if (bytes < HugePage) return bytes / SlotBytes();
    uint64_t pages = (bytes + HugePage / 2) / HugePage;
    if (pages * HugePage < (uint64_t{g.size} + g.size / 4) * SlotBytes()) ++pages;
    return pages * HugePage / SlotBytes();
  }
  // Segment s with the given number of slots, its vectors entered anew in
  // the order of their slots.
  bool Regrow(uint32_t s, uint32_t slots, MemoryBudget* budget) {
    auto next = TakeWords(budget, SegmentBytes(slots) / 8, true);
    if (!next) return false;
    Segment old = std::move(segments[s]);
    Segment& g = segments[s];
    g.slots = std::move(next);
    g.size = slots;
    g.count = old.count;
    for (uint32_t i = 0; i < old.size; ++i) {
      const uint32_t n = NumberAt(old, i);
      if (n == 0) continue;
      uint64_t word = 0;
      uint32_t position;
      if (inlineKeys) {
        std::memcpy(&word, Slot(old, i), 8);
        position = PositionHash(Hash(&word));
      } else {
        std::memcpy(&position, Slot(old, i) + 4, 4);
      }
      uint32_t at = Home(g, position);
      while (NumberAt(g, at) != 0) at = Next(g, at);
      Put(s, at, &word, position, n);
    }
    if (budget) budget->Give(SegmentBytes(old.size));
    return true;
  }
  // The slots a segment grows to while count vectors are entered one by one.
  uint32_t SizeFor(uint32_t s, uint32_t count) const {
    Segment g;
    g.size = FirstSize(s);
    while (uint64_t{count} * 4 > uint64_t{g.size} * 3 && g.size < MaxSlots)
      g.size = static_cast<uint32_t>(std::min<uint64_t>(MaxSlots, NextSize(g)));
    return g.size;
  }
  // Enters vector n, packed p with hash h, while other threads may enter
  // others: the first empty slot from its home on is taken by setting its
  // number, and then filled.
  void PutAtOnce(const uint64_t* p, uint64_t h, uint32_t n) {
    const uint32_t s = SegmentOf(h);
    Segment& g = segments[s];
    for (uint32_t i = Home(g, PositionHash(h));; i = Next(g, i)) {
      unsigned char* slot = Slot(g, i);
      std::atomic_ref<uint32_t> number(*reinterpret_cast<uint32_t*>(slot + (inlineKeys ? 8 : 0)));
      uint32_t empty = 0;
      if (number.load(std::memory_order_relaxed) != 0 ||
          !number.compare_exchange_strong(empty, n, std::memory_order_relaxed))
        continue;
      if (inlineKeys) {
        std::memcpy(slot, p, 8);
        SlotOf(n) = (s << IndexBits) | i;
      } else {
        const uint32_t position = PositionHash(h);
        std::memcpy(slot + 4, &position, 4);
      }
      return;
    }
  }
  // Enters vector n, known to be new, packed p with hash h.
  bool Insert(const uint64_t* p, uint64_t h, uint32_t n, MemoryBudget* budget) {
    const uint32_t s = SegmentOf(h);
    if (!Room(s, budget)) return false;
    Put(s, Probe(p, h), p, PositionHash(h), n);
    ++segments[s].count;
    return true;
  }
};

VectorStore::VectorStore() : impl_(std::make_unique<Impl>()) {}
VectorStore::~VectorStore() {
  Clear();
}

void VectorStore::Init(std::size_t length, std::span<const uint32_t> widthHint) {
  Clear();
  length_ = length;
  std::vector<uint8_t> widths(length, 1);
  for (std::size_t i = 0; i < length && i < widthHint.size(); ++i)
    widths[i] = static_cast<uint8_t>(BitsFor(widthHint[i]));
  PackLayout layout;
  layout.Build(widths);
  impl_->SetLayout(std::move(layout));
  words_ = impl_->layout.words;
  ++layout_;
}

void VectorStore::Clear() {
  if (budget_) budget_->Give(BytesUsed());
  impl_->blocks.clear();
  impl_->slotBlocks.clear();
  for (Impl::Segment& g : impl_->segments) g = Impl::Segment{};
  std::fill(impl_->seen.begin(), impl_->seen.end(), 0);
  count_ = 0;
}

std::size_t VectorStore::BytesUsed() const {
  return impl_->BytesUsed();
}

uint32_t VectorStore::Store(std::span<const uint32_t> vector, bool& isNew) {
  isNew = false;
  Impl& im = *impl_;
  try {
    if (!im.layout.Pack(vector, im.scratch.data())) {
      if (!Widen(vector)) return 0;
      im.layout.Pack(vector, im.scratch.data());
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return StorePacked(im.scratch.data(), im.Hash(im.scratch.data()), isNew);
}

uint32_t VectorStore::StorePacked(const uint64_t* words, uint64_t hash, bool& isNew) {
  isNew = false;
  Impl& im = *impl_;
  try {
    const uint32_t s = Impl::SegmentOf(hash);
    if (!im.Room(s, budget_)) return 0;
    const uint32_t slot = im.Probe(words, hash);
    if (const uint32_t n = im.NumberAt(im.segments[s], slot); n != 0) return n;
    if (count_ >= MaxCount || !im.Reserve(count_, budget_)) return 0;
    ++count_;
    if (!im.inlineKeys) std::memcpy(im.At(count_), words, im.layout.words * 8);
    im.Put(s, slot, words, Impl::PositionHash(hash), count_);
    ++im.segments[s].count;
    for (std::size_t w = 0; w < im.layout.words; ++w) im.seen[w] |= words[w];
    isNew = true;
    return count_;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

bool VectorStore::Pack(std::span<const uint32_t> vector, uint64_t* words) const {
  return impl_->layout.Pack(vector, words);
}

bool VectorStore::PackAndPrefetch(std::span<const uint32_t> vector, uint64_t* words,
                                  uint64_t& hash) const {
  const Impl& im = *impl_;
  if (!im.layout.Pack(vector, words)) return false;
  hash = im.Hash(words);
  im.PrefetchHome(hash);
  return true;
}

bool VectorStore::CompileChanges(std::span<const EntryChange> changes,
                                 std::vector<FieldChange>& out) const {
  const PackLayout& l = impl_->layout;
  for (const EntryChange& c : changes)
    if (c.index >= length_ || l.field[c.index].mask > INT32_MAX) return false;
  for (const EntryChange& c : changes) {
    const PackLayout::Field& f = l.field[c.index];
    out.push_back(
        {f.mask, static_cast<uint64_t>(c.delta) << f.shift, c.delta, f.word, f.shift, c.index});
  }
  return true;
}

bool VectorStore::ChangeAndPrefetch(const uint64_t* from, std::span<const FieldChange> changes,
                                    uint64_t* words, uint64_t& hash) const {
  const Impl& im = *impl_;
  for (std::size_t w = 0; w < im.layout.words; ++w) words[w] = from[w];
  // a count that stays in its field carries into no other
  for (const FieldChange& c : changes) {
    uint64_t& w = words[c.word];
    const int64_t v = static_cast<int64_t>((w >> c.shift) & c.mask) + c.delta;
    if (static_cast<uint64_t>(v) > c.mask) return false;
    w += c.addend;
  }
  hash = im.Hash(words);
  im.PrefetchHome(hash);
  return true;
}

void VectorStore::Unpack(const uint64_t* words, std::span<uint32_t> out) const {
  impl_->layout.Unpack(words, out.first(std::min(out.size(), length_)));
}

// Widens the fields that v overflows and repacks every stored vector; the
// store stays as it was when memory runs out. The other fields keep the
// bits their stored entries use, not the bits they were given to spare:
// otherwise every widening would add to the words of all vectors.
bool VectorStore::Widen(std::span<const uint32_t> v) {
  Impl& im = *impl_;
  std::vector<uint8_t> widths(length_);
  for (std::size_t i = 0; i < length_; ++i) {
    const uint32_t entry = i < v.size() ? v[i] : 0;
    widths[i] = static_cast<uint8_t>(BitsFor(im.layout.Get(im.seen.data(), i) | entry));
    if (entry > im.layout.Mask(i))
      widths[i] = static_cast<uint8_t>(
          std::max<uint32_t>(BitsFor(entry), std::min(32, 2 * im.layout.width[i])));
  }
  PackLayout layout;
  layout.Build(widths);
  Impl next;
  next.SetLayout(std::move(layout));
  auto giveBack = [&] {
    if (budget_) budget_->Give(next.BytesUsed());
    return false;
  };
  std::vector<uint32_t> unpacked(length_);
  std::vector<uint64_t> repacked(next.layout.words);
  for (uint32_t n = 1; n <= count_; ++n) {
    if (!next.Reserve(n - 1, budget_)) return giveBack();
    im.layout.Unpack(im.Read(n), unpacked);
    next.layout.Pack(unpacked, repacked.data());
    if (!next.inlineKeys) std::copy(repacked.begin(), repacked.end(), next.At(n));
    if (!next.Insert(repacked.data(), next.Hash(repacked.data()), n, budget_)) return giveBack();
    for (std::size_t w = 0; w < next.layout.words; ++w) next.seen[w] |= repacked[w];
  }
  if (budget_) budget_->Give(im.BytesUsed());
  im.blocks = std::move(next.blocks);
  im.slotBlocks = std::move(next.slotBlocks);
  im.segments = std::move(next.segments);
  std::vector<uint64_t> seen = std::move(next.seen);
  im.SetLayout(std::move(next.layout));
  im.seen = std::move(seen);
  words_ = im.layout.words;
  ++layout_;
  ++repacks_;
  return true;
}

bool VectorStore::BulkBegin(uint32_t count, std::span<const uint32_t> largest) {
  Init(length_, largest);
  Impl& im = *impl_;
  if (count > MaxCount) return false;
  const std::size_t per = im.inlineKeys ? std::size_t{1} << Impl::SlotShift : im.VectorsPerBlock();
  for (std::size_t k = 0; k < count; k += per) {
    if (!im.Reserve(static_cast<uint32_t>(k), budget_)) {
      Clear();
      return false;
    }
  }
  im.bulkCount = count;
  // each field's largest entry has the highest bit that any entry has
  if (length_ > 0) im.layout.Pack(largest, im.seen.data());
  return true;
}

void VectorStore::BulkTally(std::span<const uint32_t> vector, std::span<uint32_t> tally,
                            uint64_t* scratch) const {
  static_assert(BulkTallies == Impl::Segments);
  const Impl& im = *impl_;
  im.layout.Pack(vector, scratch);
  ++tally[Impl::SegmentOf(im.Hash(scratch))];
}

bool VectorStore::BulkTable(std::span<const uint32_t> tally) {
  Impl& im = *impl_;
  for (uint32_t s = 0; s < Impl::Segments; ++s) {
    if (tally[s] == 0) continue;
    const uint32_t size = im.SizeFor(s, tally[s]);
    Impl::Segment& g = im.segments[s];
    if (uint64_t{tally[s]} * 4 > uint64_t{size} * 3 ||
        !(g.slots = TakeWords(budget_, im.SegmentBytes(size) / 8, true))) {
      Clear();
      return false;
    }
    g.size = size;
    g.count = tally[s];
  }
  return true;
}

void VectorStore::BulkPut(uint32_t n, std::span<const uint32_t> vector, uint64_t* scratch) {
  Impl& im = *impl_;
  uint64_t* words = im.inlineKeys ? scratch : im.At(n);
  im.layout.Pack(vector, words);
  im.PutAtOnce(words, im.Hash(words), n);
}

void VectorStore::BulkFinish() {
  count_ = impl_->bulkCount;
  impl_->bulkCount = 0;
}

uint32_t VectorStore::Find(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  uint64_t* packed = im.findScratch.data();
  if (!im.layout.Pack(vector, packed)) return 0;
  return im.Lookup(packed, im.Hash(packed));
}

void VectorStore::Prefetch(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  if (!im.layout.Pack(vector, im.prefetchScratch.data())) return;
  im.PrefetchHome(im.Hash(im.prefetchScratch.data()));
}

void VectorStore::Load(uint32_t n, std::span<uint32_t> out) const {
  impl_->layout.Unpack(impl_->Read(n), out.first(std::min(out.size(), length_)));
}

void VectorStore::LoadPacked(uint32_t n, uint64_t* words) const {
  std::memcpy(words, impl_->Read(n), words_ * sizeof(uint64_t));
}

uint32_t VectorStore::Entry(uint32_t n, std::size_t index) const {
  return impl_->layout.Get(impl_->Read(n), index);
}

}  // namespace tirm
