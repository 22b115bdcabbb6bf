// Packed vectors in large blocks, found through an open-addressing table.

#include <sys/mman.h>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "statespace/StateStore.h"

namespace tirm {

namespace {

constexpr std::size_t BlockBytes = std::size_t{1} << 20;
constexpr std::size_t HugePage = std::size_t{1} << 21;
constexpr uint32_t MaxCount = 4294967294u;

uint32_t BitsFor(uint32_t value) {
  return value == 0 ? 1 : 32 - std::countl_zero(value);
}

uint64_t MixWord(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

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

// Allocates n words from the budget; nullptr when it is spent.
struct FreeWords {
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
  const std::size_t size = (bytes + alignment - 1) / alignment * alignment;
  void* p = std::aligned_alloc(alignment, size);
  if (!p) {
    if (budget) budget->Give(bytes);
    return nullptr;
  }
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
    uint32_t w = 0, bit = 0;
    for (std::size_t i = 0; i < width.size(); ++i) {
      if (bit + width[i] > 64) {
        ++w;
        bit = 0;
      }
      word[i] = w;
      shift[i] = static_cast<uint8_t>(bit);
      bit += width[i];
    }
    words = std::size_t{w} + 1;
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
// after n, and a slot holds (hash tag << 32) | number (8 bytes). A slot with
// number 0 is empty.
struct VectorStore::Impl {
  static constexpr std::size_t SlotShift = 18;  // slot indices per block

  PackLayout layout;
  std::size_t blockShift = 0;  // vectors per block = 1 << blockShift
  std::vector<Words> blocks;
  std::vector<Words> slotBlocks;  // uint32_t slot of vector n, inline form
  Words table;
  std::size_t tableMask = 0;
  bool inlineKeys = true;
  std::vector<uint64_t> scratch, prefetchScratch, findScratch, readScratch;
  // The OR of the packed words of every stored vector: per field the bits
  // any stored entry uses, so that a repacking needs no more than those.
  std::vector<uint64_t> seen;
  const unsigned char* readFrom = nullptr;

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
  // The packed words of vector n (valid until the next Read); while the
  // table is rebuilt the slots are read from the old one.
  const uint64_t* Read(uint32_t n) {
    if (!inlineKeys) return At(n);
    const unsigned char* base =
        readFrom ? readFrom : reinterpret_cast<const unsigned char*>(table.get());
    std::memcpy(readScratch.data(), base + std::size_t{SlotOf(n)} * SlotBytes(), 8);
    return readScratch.data();
  }
  std::size_t BytesUsed() const {
    return blocks.size() * BlockWords() * 8 + slotBlocks.size() * (4u << SlotShift) +
           (table ? TableBytes() : 0);
  }

  // Each word is mixed with its position on its own, so that the words of a
  // long vector are mixed side by side rather than one after the other.
  uint64_t Hash(const uint64_t* p) const {
    constexpr uint64_t Seed = 0x9e3779b97f4a7c15ULL;
    if (layout.words == 1) return MixWord(Seed ^ p[0]);
    uint64_t h = 0;
    for (std::size_t i = 0; i < layout.words; ++i)
      h ^= MixWord(p[i] + (i + 1) * 0xd6e8feb86659fd93ULL);
    return h;
  }
  std::size_t SlotBytes() const { return inlineKeys ? 12 : 8; }
  const unsigned char* Slot(std::size_t i) const {
    return reinterpret_cast<const unsigned char*>(table.get()) + i * SlotBytes();
  }
  // A slot may straddle two cache lines: both are fetched.
  void PrefetchSlot(std::size_t i) const {
    const unsigned char* slot = Slot(i);
    __builtin_prefetch(slot);
    __builtin_prefetch(slot + SlotBytes() - 1);
  }
  unsigned char* Slot(std::size_t i) {
    return const_cast<unsigned char*>(std::as_const(*this).Slot(i));
  }
  uint32_t NumberAt(std::size_t i) const {
    uint32_t n;
    if (inlineKeys) {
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
    if ((e >> 32) != (h >> 32)) return false;
    // markings are a few words long: a loop, not a library call
    const uint64_t* stored = At(static_cast<uint32_t>(e));
    for (std::size_t w = 0; w < layout.words; ++w)
      if (stored[w] != p[w]) return false;
    return true;
  }
  void Put(std::size_t i, const uint64_t* p, uint64_t h, uint32_t n) {
    if (inlineKeys) {
      std::memcpy(Slot(i), p, 8);
      std::memcpy(Slot(i) + 8, &n, 4);
      SlotOf(n) = static_cast<uint32_t>(i);
    } else {
      const uint64_t e = ((h >> 32) << 32) | n;
      std::memcpy(Slot(i), &e, 8);
    }
  }
  // The slot holding the vector p, or the empty slot where it belongs.
  std::size_t Probe(const uint64_t* p, uint64_t h) const {
    std::size_t i = h & tableMask;
    while (NumberAt(i) != 0 && !Matches(i, p, h)) i = (i + 1) & tableMask;
    return i;
  }
  std::size_t TableBytes() const { return (tableMask + 1) * SlotBytes(); }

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
  // A table of the given number of slots, filled by forEach(insert), which
  // calls insert(n, packed words of n) for every stored vector; the old
  // table is still readable through readFrom meanwhile.
  template <typename ForEach>
  bool Rebuild(std::size_t slots, MemoryBudget* budget, ForEach forEach) {
    auto next = TakeWords(budget, (slots * SlotBytes() + 7) / 8, true);
    if (!next) return false;
    const std::size_t oldBytes = table ? TableBytes() : 0;
    const std::size_t oldSlots = table ? tableMask + 1 : 0;
    Words old = std::move(table);
    readFrom = reinterpret_cast<const unsigned char*>(old.get());
    table = std::move(next);
    tableMask = slots - 1;
    forEach(oldSlots, [this](uint32_t n, const uint64_t* p) {
      const uint64_t h = Hash(p);
      std::size_t i = h & tableMask;
      while (NumberAt(i) != 0) i = (i + 1) & tableMask;
      Put(i, p, h, n);
    });
    readFrom = nullptr;
    if (budget) budget->Give(oldBytes);
    return true;
  }
  bool GrowTable(uint32_t count, MemoryBudget* budget);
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
  impl_->table.reset();
  impl_->tableMask = 0;
  std::fill(impl_->seen.begin(), impl_->seen.end(), 0);
  count_ = 0;
}

std::size_t VectorStore::BytesUsed() const {
  return impl_->BytesUsed();
}

// The table doubles when three quarters are used.
bool VectorStore::Impl::GrowTable(uint32_t count, MemoryBudget* budget) {
  if (table && (std::size_t{count} + 1) * 4 <= (tableMask + 1) * 3) return true;
  return Rebuild(table ? (tableMask + 1) * 2 : 1024, budget,
                 [&](std::size_t oldSlots, auto insert) {
                   if (!inlineKeys) {
                     for (uint32_t n = 1; n <= count; ++n) insert(n, At(n));
                     return;
                   }
                   // The old slots in their order: a sequential read instead of one
                   // look-up per vector.
                   for (std::size_t i = 0; i < oldSlots; ++i) {
                     const unsigned char* slot = readFrom + i * 12;
                     uint32_t n;
                     std::memcpy(&n, slot + 8, 4);
                     if (n == 0) continue;
                     uint64_t word;
                     std::memcpy(&word, slot, 8);
                     insert(n, &word);
                   }
                 });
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
    if (!im.GrowTable(count_, budget_)) return 0;
    std::size_t slot = im.Probe(words, hash);
    if (im.NumberAt(slot) != 0) return im.NumberAt(slot);
    if (count_ >= MaxCount || !im.Reserve(count_, budget_)) return 0;
    ++count_;
    if (!im.inlineKeys) std::memcpy(im.At(count_), words, im.layout.words * 8);
    im.Put(slot, words, hash, count_);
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
  if (im.table) im.PrefetchSlot(hash & im.tableMask);
  return true;
}

bool VectorStore::CompileChanges(std::span<const EntryChange> changes,
                                 std::vector<FieldChange>& out) const {
  const PackLayout& l = impl_->layout;
  for (const EntryChange& c : changes)
    if (c.index >= length_ || l.field[c.index].mask > INT32_MAX) return false;
  for (const EntryChange& c : changes) {
    const PackLayout::Field& f = l.field[c.index];
    out.push_back({f.mask, static_cast<uint64_t>(c.delta) << f.shift, c.delta, f.word, f.shift});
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
  if (im.table) im.PrefetchSlot(hash & im.tableMask);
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
  // The repacked vectors: in next's blocks, or (inline) in a list of words.
  std::vector<uint64_t> keys;
  if (next.inlineKeys) keys.resize(count_);
  std::vector<uint32_t> unpacked(length_);
  for (uint32_t n = 1; n <= count_; ++n) {
    if (!next.Reserve(n - 1, budget_)) return giveBack();
    im.layout.Unpack(im.Read(n), unpacked);
    uint64_t* repacked = next.inlineKeys ? &keys[n - 1] : next.At(n);
    next.layout.Pack(unpacked, repacked);
    for (std::size_t w = 0; w < next.layout.words; ++w) next.seen[w] |= repacked[w];
  }
  if (im.table && !next.Rebuild(im.tableMask + 1, budget_, [&](std::size_t, auto insert) {
        for (uint32_t n = 1; n <= count_; ++n)
          insert(n, next.inlineKeys ? &keys[n - 1] : next.At(n));
      }))
    return giveBack();
  if (budget_) budget_->Give(im.BytesUsed());
  im.blocks = std::move(next.blocks);
  im.slotBlocks = std::move(next.slotBlocks);
  im.table = std::move(next.table);
  im.tableMask = next.tableMask;
  std::vector<uint64_t> seen = std::move(next.seen);
  im.SetLayout(std::move(next.layout));
  im.seen = std::move(seen);
  words_ = im.layout.words;
  ++layout_;
  ++repacks_;
  return true;
}

uint32_t VectorStore::Find(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  if (!im.table) return 0;
  uint64_t* packed = im.findScratch.data();
  if (!im.layout.Pack(vector, packed)) return 0;
  return im.NumberAt(im.Probe(packed, im.Hash(packed)));
}

void VectorStore::Prefetch(std::span<const uint32_t> vector) const {
  Impl& im = *impl_;
  if (!im.table || !im.layout.Pack(vector, im.prefetchScratch.data())) return;
  const uint64_t h = im.Hash(im.prefetchScratch.data());
  im.PrefetchSlot(h & im.tableMask);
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
