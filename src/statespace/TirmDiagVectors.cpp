// Packed vectors in large blocks, found through an open-addressing table.

#include <sys/mman.h>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "statespace/TirmDiag.h"

namespace tirm {

namespace {

// Stores vectors of equal length without duplicates and numbers them from 1. PackLayout squeezes
// the entries into 64-bit words, the words lie in blocks that do not move as the store grows, and
// a hash table with linear probing leads from the words to the number. Store packs, enlarges the
// table if needed, probes and then appends; when an entry outgrows its field, Widen repacks
// everything and keeps the numbers. Memory is charged to an optional budget, so each allocation
// has to be matched by an equal return. The number 0 means not found or not stored.
constexpr std::size_t BlockBytes = std::size_t{1} << 20;
constexpr std::size_t HugePage = std::size_t{1} << 21;
// The highest number handed out. Staying below the largest uint32_t also lets the loops of the
// form n <= count end.
constexpr uint32_t MaxCount = 4294967294u;

// Zero still gets one bit; 7 needs 3 bits and 8 needs 4.
uint32_t BitsFor(uint32_t value) {
  return value == 0 ? 1 : 32 - std::countl_zero(value);
}

// The finaliser of MurmurHash3. It maps 0 to 0, which is why Hash starts from a constant other
// than 0.
uint64_t MixWord(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

namespace {

// Allocates n words from the budget; nullptr when it is spent.
struct FreeWords {
  // The memory comes from aligned_alloc, so delete[] would be wrong here.
  void operator()(uint64_t* p) const { std::free(p); }
};
using Words = std::unique_ptr<uint64_t[], FreeWords>;

// Allocates n words from the budget; nullptr when it is spent. Arrays of
// huge-page size are aligned to huge pages and asked to use them: the table
// is read at random, and a small page per access costs a page walk each.
Words TakeWords(MemoryBudget* budget, std::size_t n, bool zero) {
  const std::size_t bytes = n * sizeof(uint64_t);
  if (budget && !budget->Take(bytes)) return nullptr;
  const bool huge = bytes >= HugePage;
  const std::size_t alignment = huge ? HugePage : 64;
  // aligned_alloc wants a multiple of the alignment. The budget is charged with the unrounded
  // bytes, the amount the callers later compute and give back.
  const std::size_t size = (bytes + alignment - 1) / alignment * alignment;
  void* p = std::aligned_alloc(alignment, size);
  if (!p) {
    if (budget) budget->Give(bytes);
    return nullptr;
  }
  // Only a hint, so its result is not needed.
  if (huge) madvise(p, size, MADV_HUGEPAGE);
  if (zero) std::memset(p, 0, bytes);
  return Words(static_cast<uint64_t*>(p));
}

}  // namespace

// Where each entry lies in the packed words: fields never straddle a word.
struct PackLayout {
  std::vector<uint8_t> width;
  std::vector<uint8_t> shift;
  std::vector<uint32_t> word;
  std::vector<uint32_t> mask32;
  std::size_t words = 1;

  void Build(const std::vector<uint8_t>& widths) {
    width = widths;
    shift.assign(widths.size(), 0);
    word.assign(widths.size(), 0);
    uint32_t w = 0, bit = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // A field that would cross the word boundary starts the next word. Three fields of 30 bits
      // lie at bits 0 and 30 of word 0 and at bit 0 of word 1.
      if (bit + widths[i] > 64) {
        ++w;
        bit = 0;
      }
      word[i] = w;
      shift[i] = static_cast<uint8_t>(bit);
      bit += widths[i];
    }
    // An empty vector still occupies one word.
    words = std::size_t{w} + 1;
    mask32.resize(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) mask32[i] = static_cast<uint32_t>(Mask(i));
  }
  uint64_t Mask(std::size_t i) const { return width[i] >= 64 ? ~0ULL : (1ULL << width[i]) - 1; }
  // Packs v into out; false (out incomplete) when an entry does not fit.
  // Fields are laid out word after word, so one register collects a word.
  bool Pack(std::span<const uint32_t> v, uint64_t* out) const {
    uint64_t collected = 0, overflow = 0;
    uint32_t w = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (word[i] != w) {
        out[w] = collected;
        collected = 0;
        w = word[i];
      }
      // Bits outside the field are gathered without a branch and judged once at the end. They may
      // also have spoilt neighbouring fields, so the output is of no use after false.
      overflow |= v[i] & ~mask32[i];
      collected |= uint64_t{v[i]} << shift[i];
    }
    out[w] = collected;
    return overflow == 0;
  }
  uint32_t Get(const uint64_t* in, std::size_t i) const {
    return static_cast<uint32_t>((in[word[i]] >> shift[i]) & Mask(i));
  }
  void Unpack(const uint64_t* in, std::span<uint32_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Get(in, i);
  }
};

struct VectorStore::Impl {
  PackLayout layout;
  std::size_t blockShift = 0;  // vectors per block = 1 << blockShift
  std::vector<Words> blocks;
  Words table;
  std::size_t tableMask = 0;
  bool inlineKeys = false;
  // Each buffer holds one packed vector for its own method. Find and Prefetch are const but write
  // theirs, so overlapping calls of the same method on one store would disturb each other.
  std::vector<uint64_t> scratch;
  std::vector<uint64_t> prefetchScratch;
  std::vector<uint64_t> findScratch;

  std::size_t VectorsPerBlock() const { return std::size_t{1} << blockShift; }
  std::size_t BlockWords() const { return VectorsPerBlock() * layout.words; }
  void SetBlockShift() {
    // The number of vectors per block is rounded down to a power of two, so that At can shift and
    // mask. With 3 words per vector 43690 would fit, which gives a shift of 15 and 32768 vectors.
    std::size_t per = std::max<std::size_t>(1, BlockBytes / (8 * layout.words));
    blockShift = static_cast<std::size_t>(std::bit_width(per) - 1);
  }
  const uint64_t* At(uint32_t n) const {
    // Numbers start at 1. With 32768 vectors per block number 32769 is the first one of the second
    // block.
    std::size_t k = n - 1;
    return blocks[k >> blockShift].get() + (k & (VectorsPerBlock() - 1)) * layout.words;
  }
  uint64_t* At(uint32_t n) { return const_cast<uint64_t*>(std::as_const(*this).At(n)); }
  uint64_t Hash(const uint64_t* p) const {
    uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < layout.words; ++i) h = MixWord(h ^ p[i]);
    return h;
  }
  // The table's slots: with one packed word per vector a slot holds the
  // word itself and the number (12 bytes), so a lookup never reads the
  // blocks; otherwise it holds (hash tag << 32) | number (8 bytes). A slot
  // with number 0 is empty.
  bool InlineKeys() const { return inlineKeys; }
  std::size_t SlotBytes() const { return inlineKeys ? 12 : 8; }
  const unsigned char* Slot(std::size_t i) const {
    return reinterpret_cast<const unsigned char*>(table.get()) + i * SlotBytes();
  }
  unsigned char* Slot(std::size_t i) {
    return const_cast<unsigned char*>(std::as_const(*this).Slot(i));
  }
  uint32_t NumberAt(std::size_t i) const {
    uint32_t n;
    if (inlineKeys) {
      // A 12-byte slot is not aligned for 64-bit access, hence the memcpy here and in Matches and
      // Put.
      std::memcpy(&n, Slot(i) + 8, 4);
    } else {
      uint64_t e;
      std::memcpy(&e, Slot(i), 8);
      n = static_cast<uint32_t>(e);
    }
    return n;
  }
  bool Matches(std::size_t i, const uint64_t* p, uint64_t h) const {
    if (inlineKeys) {
      uint64_t key;
      std::memcpy(&key, Slot(i), 8);
      return key == p[0];
    }
    uint64_t e;
    std::memcpy(&e, Slot(i), 8);
    // The tag is the upper half of the hash, while the slot is chosen by the low bits. Comparing
    // it first spares most reads of the blocks for vectors that differ.
    return (e >> 32) == (h >> 32) &&
           std::memcmp(At(static_cast<uint32_t>(e)), p, layout.words * 8) == 0;
  }
  void Put(std::size_t i, const uint64_t* p, uint64_t h, uint32_t n) {
    if (inlineKeys) {
      std::memcpy(Slot(i), p, 8);
      std::memcpy(Slot(i) + 8, &n, 4);
    } else {
      const uint64_t e = ((h >> 32) << 32) | n;
      std::memcpy(Slot(i), &e, 8);
    }
  }
  // The slot holding the vector p, or the empty slot where it belongs.
  std::size_t Probe(const uint64_t* p, uint64_t h) const {
    // The mask replaces a modulo, so the slot count must be a power of two. The loop ends because
    // GrowTable keeps at least a quarter of the slots empty.
    std::size_t i = h & tableMask;
    while (NumberAt(i) != 0 && !Matches(i, p, h)) i = (i + 1) & tableMask;
    return i;
  }
  std::size_t TableBytes() const { return (tableMask + 1) * SlotBytes(); }
  // A table of the given number of slots holding vectors 1 .. count.
  bool Rebuild(std::size_t slots, uint32_t count, MemoryBudget* budget) {
    // Fills a new table from the blocks, so these must already hold the vectors 1 to count in the
    // current layout. On failure the old table stays as it was.
    const bool inlineNext = layout.words == 1;
    auto next = TakeWords(budget, (slots * (inlineNext ? 12 : 8) + 7) / 8, true);
    if (!next) return false;
    // Must come before tableMask and inlineKeys change, because TableBytes is computed from them.
    if (budget && table) budget->Give(TableBytes());
    table = std::move(next);
    tableMask = slots - 1;
    inlineKeys = inlineNext;
    for (uint32_t n = 1; n <= count; ++n) {
      const uint64_t* p = At(n);
      const uint64_t h = Hash(p);
      // The stored vectors are distinct, so finding an empty slot is enough and nothing is
      // compared.
      std::size_t i = h & tableMask;
      while (NumberAt(i) != 0) i = (i + 1) & tableMask;
      Put(i, p, h, n);
    }
    return true;
  }
  bool GrowTable(uint32_t count, MemoryBudget* budget);
  bool GrowBlocks(uint32_t count, MemoryBudget* budget);
};

VectorStore::VectorStore() : impl_(std::make_unique<Impl>()) {}
VectorStore::~VectorStore() {
  Clear();
}

void VectorStore::Init(std::size_t length, std::span<const uint32_t> widthHint) {
  // Clear comes before the new layout, since the bytes it returns to the budget are computed from
  // the old one.
  Clear();
  length_ = length;
  // Entries without a hint start with one bit and are widened when a larger value arrives.
  std::vector<uint8_t> widths(length, 1);
  for (std::size_t i = 0; i < length && i < widthHint.size(); ++i)
    widths[i] = static_cast<uint8_t>(BitsFor(widthHint[i]));
  impl_->layout.Build(widths);
  impl_->SetBlockShift();
  impl_->scratch.assign(impl_->layout.words, 0);
  impl_->prefetchScratch.assign(impl_->layout.words, 0);
  impl_->findScratch.assign(impl_->layout.words, 0);
}

void VectorStore::Clear() {
  if (budget_) budget_->Give(BytesUsed());
  impl_->blocks.clear();
  impl_->table.reset();
  impl_->tableMask = 0;
  count_ = 0;
}

std::size_t VectorStore::BytesUsed() const {
  std::size_t tableBytes = impl_->table ? impl_->TableBytes() : 0;
  return impl_->blocks.size() * impl_->BlockWords() * 8 + tableBytes;
}

// The table doubles when three quarters are used.
bool VectorStore::Impl::GrowTable(uint32_t count, MemoryBudget* budget) {
  // The + 1 counts the vector about to be stored. A table of 1024 slots takes 768 vectors; with
  // 768 stored the next call doubles it, even if that vector turns out to be known.
  if (table && (std::size_t{count} + 1) * 4 <= (tableMask + 1) * 3) return true;
  return Rebuild(table ? (tableMask + 1) * 2 : 1024, count, budget);
}

bool VectorStore::Impl::GrowBlocks(uint32_t count, MemoryBudget* budget) {
  Impl& im = *this;
  // Blocks are filled in order, so a new one is needed only when all are full.
  if (std::size_t{count} < im.blocks.size() * im.VectorsPerBlock()) return true;
  auto block = TakeWords(budget, im.BlockWords(), false);
  if (!block) return false;
  im.blocks.push_back(std::move(block));
  return true;
}

// Returns the number of the vector, old or new, or 0 when memory, budget or numbers run out.
uint32_t VectorStore::Store(std::span<const uint32_t> vector, bool& isNew) {
  isNew = false;
  Impl& im = *impl_;
  try {
    if (!im.layout.Pack(vector, im.scratch.data())) {
      if (!Widen(vector)) return 0;
      // Packed again because Widen changed the layout and replaced the buffer; now each entry
      // fits.
      im.layout.Pack(vector, im.scratch.data());
    }
    // The table must grow before the probe, as a rebuild would make the slot found invalid.
    // GrowBlocks below leaves the table alone.
    if (!im.GrowTable(count_, budget_)) return 0;
    const uint64_t h = im.Hash(im.scratch.data());
    std::size_t slot = im.Probe(im.scratch.data(), h);
    if (im.NumberAt(slot) != 0) return im.NumberAt(slot);
    // The block is secured before count_ and the table change, so a failure here adds no
    // half-stored vector.
    if (count_ >= MaxCount || !im.GrowBlocks(count_, budget_)) return 0;
    ++count_;
    std::memcpy(im.At(count_), im.scratch.data(), im.layout.words * 8);
    im.Put(slot, im.scratch.data(), h, count_);
    isNew = true;
    return count_;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Widens the fields that v overflows and repacks every stored vector.
bool VectorStore::Widen(std::span<const uint32_t> v) {
  // Builds the new blocks and table beside the old ones and swaps only when both are complete, so
  // running out of budget leaves the store as it was. Both copies count against the budget
  // meanwhile. A field at least doubles, up to 32 bits, to keep repacks rare: 3 bits and the value
  // 9 give 6 bits, while 200 gives 8.
  Impl& im = *impl_;
  std::vector<uint8_t> widths = im.layout.width;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] > im.layout.Mask(i))
      widths[i] =
          static_cast<uint8_t>(std::max<uint32_t>(BitsFor(v[i]), std::min(32, 2 * widths[i])));
  PackLayout layout;
  layout.Build(widths);
  Impl next;
  next.layout = layout;
  next.SetBlockShift();
  std::vector<uint32_t> unpacked(length_);
  for (uint32_t n = 1; n <= count_; ++n) {
    if (!next.GrowBlocks(n - 1, budget_)) {
      if (budget_) budget_->Give(next.blocks.size() * next.BlockWords() * 8);
      return false;
    }
    // Copied in order of number, so that each vector keeps its number.
    im.layout.Unpack(im.At(n), unpacked);
    next.layout.Pack(unpacked, next.At(n));
  }
  // The slot count stays the same, but the form of the slots may change when the layout goes from
  // one word to several.
  if (im.table && !next.Rebuild(im.tableMask + 1, count_, budget_)) {
    if (budget_) budget_->Give(next.blocks.size() * next.BlockWords() * 8);
    return false;
  }
  // Computed from the old blocks and layout, so it must precede the moves below.
  if (budget_)
    budget_->Give(im.blocks.size() * im.BlockWords() * 8 + (im.table ? im.TableBytes() : 0));
  im.blocks = std::move(next.blocks);
  im.layout = std::move(next.layout);
  im.blockShift = next.blockShift;
  im.table = std::move(next.table);
  im.tableMask = next.tableMask;
  im.inlineKeys = next.inlineKeys;
  im.scratch.assign(im.layout.words, 0);
  im.prefetchScratch.assign(im.layout.words, 0);
  im.findScratch.assign(im.layout.words, 0);
  ++repacks_;
  return true;
}

uint32_t VectorStore::Find(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  if (!im.table) return 0;
  uint64_t* packed = im.findScratch.data();
  // A value too large for its field cannot be in any stored vector, so the layout need not change.
  if (!im.layout.Pack(vector, packed)) return 0;
  // An unsuccessful probe ends at an empty slot, whose number 0 is the answer for not found.
  return im.NumberAt(im.Probe(packed, im.Hash(packed)));
}

void VectorStore::Prefetch(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  if (!im.table || !im.layout.Pack(vector, im.prefetchScratch.data())) return;
  const uint64_t h = im.Hash(im.prefetchScratch.data());
  // Fetches only the slot where the probe will begin; it helps when some other work is done before
  // the vector is stored or looked up.
  __builtin_prefetch(im.Slot(h & im.tableMask));
}

void VectorStore::Load(uint32_t n, std::span<uint32_t> out) const {
  // n must be a number handed out by Store. A shorter out receives the first entries; anything
  // beyond length_ stays untouched.
  impl_->layout.Unpack(impl_->At(n), out.first(std::min(out.size(), length_)));
}

uint32_t VectorStore::Entry(uint32_t n, std::size_t index) const {
  return impl_->layout.Get(impl_->At(n), index);
}

}  // namespace tirm
