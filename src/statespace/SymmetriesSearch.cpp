// The search for the symmetries of the net: partition refinement over the
// net graph, individualisation of base points, the stabiliser chain with
// its representatives, and the dialogue and output around it.
#include <algorithm>
#include <map>
#include <new>
#include <numeric>
#include <string>
#include <tuple>

#include "Session.h"
#include "firing/StepRule.h"
#include "firing/StubbornSetsExtensions.h"
#include "net/Net.h"
#include "netio/NetInput.h"
#include "statespace/Symmetries.h"

namespace tirm {

namespace {

// Finds the symmetries of a net by partition refinement and backtracking and leaves them in a
// SymmetryGroup. ComputeSymmetries prepares the firing context and runs SymmetrySearch::Execute,
// which makes one coloured graph of places and transitions, refines its nodes into cells and
// singles out base points until each cell holds one node. Run then goes back from the deepest base
// point, looks for automorphisms that move it within its cell, and joins the nodes they exchange
// in a union-find. Finish derives the group size, the place permutations and the classes.
// Interrupted carries a user break out of the recursion.
struct Interrupted {};

// The SplitMix64 step. It is invertible, so different inputs give different outputs; the callers
// rely on this when they add or xor several mixed values into one key.
uint64_t Mix(uint64_t x) {
  // Without this addition Mix(0) would be 0, and an outgoing edge of colour 0 would add nothing to
  // the sums in Refine.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// An ordered partition of the nodes into cells of consecutive positions.
struct Partition {
  // elems lists the nodes in order and pos is its inverse: elems[pos[v]] == v. Cell c covers the
  // positions start[c] to start[c] + size[c] - 1. Cells are numbered in order of creation, so
  // after a split their numbers no longer follow their positions.
  std::vector<uint32_t> elems, pos, cellOf, start, size;
  uint32_t cells = 0;
  bool Discrete() const { return cells == elems.size(); }
};

using Trace = std::vector<uint64_t>;

}  // namespace

// Serves a single Execute: levels_ and generators_ only grow and are not reset. It keeps
// references, so the session, the firing context and the group must outlive it.
class SymmetrySearch {
 public:
  SymmetrySearch(Session& session, FiringContext& firing, SymmetryGroup& group)
      : session_(session), firing_(firing), group_(group), net_(firing.Compiled()) {}
  // The whole computation; throws Interrupted or std::bad_alloc.
  void Execute();
  bool Writing() const { return writing_; }

 private:
  void Run();
  struct Edge {
    // In the lists of in_ this is the node the edge comes from.
    uint32_t to, color;
    bool operator<(const Edge& o) const { return std::tie(to, color) < std::tie(o.to, o.color); }
  };
  // One step of the chain. The representatives found here leave the base points of the earlier
  // levels in place, because these are already cells of their own in before.
  struct Level {
    // cellStart is a position in elems, not a cell number, so it finds the matching cell in
    // another branch as well.
    uint32_t base = 0, cellStart = 0;
    std::vector<uint32_t> members;  // ascending
    Partition before;
    // The split events that followed from singling out base; a branch at this level must reproduce
    // them exactly.
    Trace trace;
    std::map<uint32_t, std::vector<uint32_t>> reps;  // member -> node permutation
  };

  void BuildGraph();
  void Attributes();
  void BuildLevels(const Partition& root);
  std::vector<std::vector<uint32_t>> Transversal(std::size_t level) const;
  void InitialPartition(Partition& p);
  bool Refine(Partition& p, std::vector<uint32_t> queue, Trace* record, const Trace* ref);
  std::vector<uint32_t> Individualise(Partition& p, uint32_t v) const;
  bool Target(const Partition& p, uint32_t& cell, uint32_t& base) const;
  bool TryBranch(std::size_t level, const Partition& before, uint32_t node,
                 std::vector<uint32_t>& perm);
  bool IsAutomorphism(const std::vector<uint32_t>& perm) const;
  void Record(std::size_t level, uint32_t member, const std::vector<uint32_t>& perm);
  uint32_t Find(uint32_t v);
  void AskOptions();
  void WriteGenerator(bool placeLevel, const std::vector<uint32_t>& perm);
  void WriteCycles(const std::string& label, uint32_t from, uint32_t to,
                   const std::vector<uint32_t>& perm, const std::vector<uint32_t>& numbers);
  void Finish();
  void WriteClasses();

  Session& session_;
  FiringContext& firing_;
  SymmetryGroup& group_;
  const CompiledNet& net_;
  // Nodes 0 to places_ - 1 are places; transition t is node places_ + t.
  uint32_t places_ = 0, nodes_ = 0;
  std::vector<std::vector<Edge>> out_, in_;
  std::vector<uint64_t> attribute_;
  std::vector<uint8_t> fixed_;
  bool symmetricInitial_ = false, writing_ = false;
  std::vector<Level> levels_;
  // The discrete partition at the end of the chain. Each candidate leaf is compared with it
  // position by position.
  Partition leaf_;
  std::vector<uint32_t> parent_, setSize_;
  // Working sums of Refine, one per node. They must be zero whenever Refine starts, so it clears
  // the entries it used on both of its exits.
  std::vector<uint64_t> acc_;
  std::vector<uint8_t> touched_;
  uint32_t generators_ = 0;
};

// ---------------------------------------------------------------- the net graph

void SymmetrySearch::BuildGraph() {
  // Every arc becomes a coloured edge, and a symmetry has to map edges to edges of the same
  // colour. Arcs share a colour just when kind, weight and both delays agree.
  places_ = net_.PlaceCount();
  nodes_ = places_ + net_.TransitionCount();
  out_.assign(nodes_, {});
  in_.assign(nodes_, {});
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, uint32_t> colors;
  auto color = [&](uint32_t kind, uint32_t weight, uint32_t eft, uint32_t lft) {
    // The size is taken before the insertion, so colours count 0, 1, 2 in order of first use.
    // Input arcs of weights 1, 2 and 1 with equal delays get the colours 0, 1 and 0.
    auto [it, fresh] = colors.try_emplace({weight, kind, eft, lft}, colors.size());
    (void)fresh;
    return it->second;
  };
  auto add = [&](uint32_t from, uint32_t to, uint32_t c) {
    out_[from].push_back({to, c});
    in_[to].push_back({from, c});
  };
  const bool timed = firing_.Timed();
  for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
    const uint32_t tn = places_ + t;
    for (uint32_t i = net_.pre.begin[t]; i < net_.pre.begin[t + 1]; ++i) {
      const PlaceWeight a = net_.preArcs[i];
      // Without time the delays are replaced by constants, so that they cannot keep otherwise
      // equal arcs apart.
      add(a.place, tn,
          color(0, a.weight, timed ? net_.preEft[i] : 0, timed ? net_.preLft[i] : InfiniteDelay));
    }
    for (const auto& a : net_.Post(t)) add(tn, a.place, color(1, a.weight, 0, 0));
    for (const auto& a : net_.Conditions(t)) add(a.place, tn, color(2, a.weight, 0, 0));
    // These edges run from transition to transition; the other three kinds join a place and a
    // transition.
    for (uint32_t s : net_.Sources(t)) add(places_ + s, tn, color(3, 1, 0, 0));
  }
  // IsAutomorphism compares sorted lists element by element and depends on this order.
  for (auto& l : out_) std::sort(l.begin(), l.end());
  for (auto& l : in_) std::sort(l.begin(), l.end());
}

// Needs the answers of AskOptions, because symmetricInitial_ decides whether the tokens count. The
// number in the upper half of each mixed word names the property, so that equal values of
// different properties, say clock 3 and 3 tokens, do not cancel in the xor.
void SymmetrySearch::Attributes() {
  // what else a node must keep: its clock, tokens, priority, signal
  // composition, greediness and synchronisation set
  const NetOptions& o = session_.options;
  FiringReductions& reductions = ReductionsOf(firing_);
  attribute_.assign(nodes_, 0);
  for (uint32_t p = 0; p < places_; ++p) {
    const uint32_t clock = p < firing_.InitialClocks().size() ? firing_.InitialClocks()[p] : 0;
    uint64_t a = Mix(1) ^ Mix(uint64_t{2} << 32 | clock);
    if (symmetricInitial_) a ^= Mix(uint64_t{3} << 32 | firing_.InitialMarking()[p]);
    attribute_[p] = a;
  }
  for (uint32_t t = 0; t < net_.TransitionCount(); ++t) {
    uint64_t a = Mix(4) ^ Mix(uint64_t{5} << 32 | net_.conjunction[t]);
    // Priority, greediness and synchronisation set restrict the symmetries only while the option
    // that uses them is on.
    if (o.priorities) a ^= Mix(uint64_t{6} << 32 | net_.priority[t]);
    if (o.greediness) a ^= Mix(uint64_t{7} << 32 | net_.greedy[t]);
    if (o.UseSynchros()) a ^= Mix(uint64_t{8} << 32 | reductions.synchros.SynchroSetOf(t));
    attribute_[places_ + t] = a;
  }
}

// ---------------------------------------------------------------- partitions

void SymmetrySearch::InitialPartition(Partition& p) {
  // kind, attributes and the colours of the edges in and out
  std::vector<std::pair<uint64_t, uint32_t>> keyed(nodes_);
  // The edge colours are summed, so the order of the edges does not matter. Doubling the colour
  // and adding 1 for incoming edges separates the directions: colour 3 counts as 6 going out and
  // as 7 coming in.
  for (uint32_t v = 0; v < nodes_; ++v) {
    uint64_t k = attribute_[v];
    for (const Edge& e : out_[v]) k += Mix(uint64_t{e.color} * 2);
    for (const Edge& e : in_[v]) k += Mix(uint64_t{e.color} * 2 + 1);
    k = Mix(k ^ out_[v].size() * 1315423911ull ^ in_[v].size());
    // The top bit is the kind, and shifting k makes room for it. Places therefore sort before
    // transitions, and no cell ever mixes the two.
    keyed[v] = {(v < places_ ? 0 : 1ull << 63) | (k >> 1), v};
  }
  std::sort(keyed.begin(), keyed.end());
  p.elems.resize(nodes_);
  p.pos.resize(nodes_);
  p.cellOf.resize(nodes_);
  p.start.clear();
  p.size.clear();
  p.cells = 0;
  for (uint32_t i = 0; i < nodes_; ++i) {
    // A new key opens a new cell. Sorted keys 5, 5, 9 give one cell at position 0 with two nodes
    // and one at position 2 with one node.
    if (i == 0 || keyed[i].first != keyed[i - 1].first) {
      p.start.push_back(i);
      p.size.push_back(0);
      ++p.cells;
    }
    const uint32_t v = keyed[i].second;
    p.elems[i] = v;
    p.pos[v] = i;
    p.cellOf[v] = p.cells - 1;
    ++p.size[p.cells - 1];
  }
  // A fixpoint gets a cell of its own, so no permutation found later can move it. This has to
  // happen before the refinement, which then spreads the distinction to the neighbours.
  for (uint32_t v = 0; v < nodes_; ++v)
    if (fixed_[v]) Individualise(p, v);
  // The first refinement starts from all cells, since none of them has been used as a splitter
  // yet.
  std::vector<uint32_t> all(p.cells);
  std::iota(all.begin(), all.end(), 0);
  Refine(p, all, nullptr, nullptr);
}

// Splits v off its cell and returns the cells Refine has to start from. v moves to the first
// position and keeps the old cell number; the rest becomes a new cell right behind it. Two nodes
// singled out of the same cell thus land at the same position, which is what lets TryBranch match
// them.
std::vector<uint32_t> SymmetrySearch::Individualise(Partition& p, uint32_t v) const {
  const uint32_t c = p.cellOf[v];
  // v is already alone, and splitting would create an empty cell.
  if (p.size[c] == 1) return {c};
  const uint32_t first = p.start[c];
  const uint32_t other = p.elems[first];
  std::swap(p.elems[first], p.elems[p.pos[v]]);
  p.pos[other] = p.pos[v];
  p.pos[v] = first;
  const uint32_t n = p.cells++;
  p.start.push_back(first + 1);
  p.size.push_back(p.size[c] - 1);
  p.size[c] = 1;
  // Only the rest needs relabelling. A cell at position 4 with 3 nodes becomes v at 4 and the new
  // cell at 5 and 6.
  for (uint32_t i = first + 1; i < first + 1 + p.size[n]; ++i) p.cellOf[p.elems[i]] = n;
  return {c, n};
}

// Splits cells until the nodes of a cell can no longer be told apart by their edges to any cell.
// With record the split events are written down; with ref the run stops as soon as its events
// differ from the given ones. The events and the order of the work use positions, cell numbers and
// keys but no node numbers, so partitions that a symmetry maps onto each other give equal traces.
bool SymmetrySearch::Refine(Partition& p, std::vector<uint32_t> queue, Trace* record,
                            const Trace* ref) {
  std::size_t refPos = 0;
  // Indexed by cell number. Cells are never empty, so there are at most nodes_ of them.
  std::vector<uint8_t> inQueue(nodes_ + 1, 0);
  for (uint32_t c : queue) inQueue[c] = 1;
  std::vector<uint32_t> touchedNodes, affected, members;
  std::vector<std::pair<uint64_t, uint32_t>> keyed;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const uint32_t w = queue[head];
    // Cleared before the work on w, so that w is queued again if it is split by its own edges.
    inQueue[w] = 0;
    touchedNodes.clear();
    auto touch = [&](uint32_t v, uint64_t add) {
      if (!touched_[v]) {
        touched_[v] = 1;
        touchedNodes.push_back(v);
      }
      acc_[v] += add;
    };
    // The sums over the whole splitter are finished before any cell is split, because w itself may
    // be among the affected cells and its range would then shrink.
    for (uint32_t i = p.start[w]; i < p.start[w] + p.size[w]; ++i) {
      const uint32_t x = p.elems[i];
      for (const Edge& e : out_[x]) touch(e.to, Mix(uint64_t{e.color} * 2));
      for (const Edge& e : in_[x]) touch(e.to, Mix(uint64_t{e.color} * 2 + 1));
    }
    affected.clear();
    for (uint32_t v : touchedNodes)
      if (p.size[p.cellOf[v]] > 1) affected.push_back(p.cellOf[v]);
    // touchedNodes is in an order that depends on node numbers. Sorting by position makes the
    // order of the splits, and with it the trace, independent of them, and brings duplicates
    // together for unique.
    std::sort(affected.begin(), affected.end(),
              [&](uint32_t a, uint32_t b) { return p.start[a] < p.start[b]; });
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    for (uint32_t c : affected) {
      keyed.clear();
      const uint32_t first = p.start[c];
      for (uint32_t i = first; i < first + p.size[c]; ++i) {
        const uint32_t v = p.elems[i];
        // Nodes without an edge to the splitter get the key 0 and so normally form a group of
        // their own at the front.
        keyed.push_back({touched_[v] ? Mix(acc_[v]) : 0, v});
      }
      std::sort(keyed.begin(), keyed.end());
      // All nodes of the cell see the splitter alike, so there is nothing to split and no event.
      if (keyed.front().first == keyed.back().first) continue;
      uint64_t event = Mix(first);
      uint32_t cell = c;
      for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Each change of key starts a new cell. Keys 0, 0, 7, 7, 7 in a cell at position 10 leave
        // two nodes in the old cell at 10 and put three in a new one at 12.
        if (i > 0 && keyed[i].first != keyed[i - 1].first) {
          event = Mix(event ^ Mix(i) ^ keyed[i - 1].first);
          cell = p.cells++;
          p.start.push_back(first + static_cast<uint32_t>(i));
          p.size.push_back(0);
          if (!inQueue[cell]) {
            inQueue[cell] = 1;
            queue.push_back(cell);
          }
        }
        const uint32_t v = keyed[i].second;
        p.elems[first + i] = v;
        p.pos[v] = first + static_cast<uint32_t>(i);
        p.cellOf[v] = cell;
        if (cell != c) ++p.size[cell];
      }
      // the first sub-cell keeps the old cell's number
      uint32_t firstSize = 0;
      while (firstSize < keyed.size() && keyed[firstSize].first == keyed[0].first) ++firstSize;
      p.size[c] = firstSize;
      event = Mix(event ^ keyed.back().first ^ keyed.size());
      // The shrunken old cell has to act as a splitter again too, because it now distinguishes
      // less than it did.
      if (!inQueue[c]) {
        inQueue[c] = 1;
        queue.push_back(c);
      }
      if (record) record->push_back(event);
      // The branch cannot lead to an automorphism that matches the chain. The sums must be cleared
      // before leaving, as the next branch uses the same arrays.
      if (ref && (refPos >= ref->size() || (*ref)[refPos] != event)) {
        for (uint32_t v : touchedNodes) touched_[v] = 0, acc_[v] = 0;
        return false;
      }
      ++refPos;
    }
    for (uint32_t v : touchedNodes) touched_[v] = 0, acc_[v] = 0;
  }
  // A run that ends early, with fewer events than the reference, is a mismatch too.
  return !ref || refPos == ref->size();
}

// Picks the lowest node that still shares its cell as the next base point. Places have the lower
// numbers, so transitions become base points only when each place is alone in its cell. False
// means the partition is discrete.
bool SymmetrySearch::Target(const Partition& p, uint32_t& cell, uint32_t& base) const {
  for (uint32_t v = 0; v < nodes_; ++v) {
    if (p.size[p.cellOf[v]] > 1) {
      cell = p.cellOf[v];
      base = v;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- search

bool SymmetrySearch::IsAutomorphism(const std::vector<uint32_t>& perm) const {
  // The final proof for a candidate, since equal traces are only a necessary condition. Only edges
  // are compared here: kind and attributes already match because perm pairs nodes that began in
  // the same initial cell. Checking out_ is enough, as in_ holds the same edges reversed.
  std::vector<Edge> mapped;
  for (uint32_t v = 0; v < nodes_; ++v) {
    mapped.clear();
    for (const Edge& e : out_[v]) mapped.push_back({perm[e.to], e.color});
    std::sort(mapped.begin(), mapped.end());
    const auto& image = out_[perm[v]];
    if (mapped.size() != image.size() ||
        !std::equal(mapped.begin(), mapped.end(), image.begin(), [](const Edge& a, const Edge& b) {
          return a.to == b.to && a.color == b.color;
        }))
      return false;
  }
  return true;
}

// Tries to complete the choice of node in place of this level's base point to an automorphism. It
// follows the recorded chain down, trying each member of the matching cell at every deeper level,
// and leaves the first success in perm. The work can grow exponentially with the depth; the traces
// cut off most hopeless branches early.
bool SymmetrySearch::TryBranch(std::size_t level, const Partition& before, uint32_t node,
                               std::vector<uint32_t>& perm) {
  // Asked at each node of the search tree, so a break takes effect even within one long search.
  if (session_.dlg.UserInterrupt()) throw Interrupted{};
  Partition cand = before;
  if (!Refine(cand, Individualise(cand, node), nullptr, &levels_[level].trace)) return false;
  if (level + 1 == levels_.size()) {
    if (!cand.Discrete()) return false;
    perm.assign(nodes_, 0);
    // Both leaves are read position by position. If position 0 holds node 4 in the chain's leaf
    // and node 7 in this one, perm maps 4 to 7. The base point of the first level tried therefore
    // goes to the node chosen for it.
    for (uint32_t i = 0; i < nodes_; ++i) perm[leaf_.elems[i]] = cand.elems[i];
    return IsAutomorphism(perm);
  }
  const Level& next = levels_[level + 1];
  // The cell is looked up by position, because that is what corresponds between the two branches.
  const uint32_t c = cand.cellOf[cand.elems[next.cellStart]];
  if (cand.size[c] != next.members.size()) return false;
  std::vector<uint32_t> members(cand.elems.begin() + cand.start[c],
                                cand.elems.begin() + cand.start[c] + cand.size[c]);
  std::sort(members.begin(), members.end());
  for (uint32_t u : members)
    if (TryBranch(level + 1, cand, u, perm)) return true;
  return false;
}

// Root of v's set, halving the path on the way.
uint32_t SymmetrySearch::Find(uint32_t v) {
  while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
  return v;
}

// Keeps perm as the representative for member and joins every node with its image, so the sets of
// the union-find are the orbits of the generators found so far.
void SymmetrySearch::Record(std::size_t level, uint32_t member, const std::vector<uint32_t>& perm) {
  levels_[level].reps[member] = perm;
  ++generators_;
  for (uint32_t v = 0; v < nodes_; ++v) {
    uint32_t a = Find(v), b = Find(perm[v]);
    if (a == b) continue;
    // Sizes are kept up to date for roots only; the smaller set goes below the larger one.
    if (setSize_[a] < setSize_[b]) std::swap(a, b);
    parent_[b] = a;
    setSize_[a] += setSize_[b];
  }
  session_.dlg.CounterTick(true);
  if (writing_) WriteGenerator(levels_[level].base < places_, perm);
}

void SymmetrySearch::Run() {
  const std::size_t depth = levels_.size();
  parent_.resize(nodes_);
  std::iota(parent_.begin(), parent_.end(), 0);
  setSize_.assign(nodes_, 1);
  // the deepest level first: its representatives help the levels above
  for (std::size_t level = depth; level-- > 0;) {
    Level& l = levels_[level];
    for (uint32_t w : l.members) {
      // A member already joined to the base point is reached by the known representatives, and
      // Transversal builds its permutation from them. This holds because the representatives so
      // far come from this level and deeper ones, and leave the earlier base points fixed.
      if (w == l.base || Find(w) == Find(l.base) || l.reps.count(w)) continue;
      std::vector<uint32_t> perm;
      if (!TryBranch(level, l.before, w, perm)) continue;
      Record(level, w, perm);
      // its powers, as long as they lead the base point somewhere new
      std::vector<uint32_t> power = perm, next(nodes_);
      // If perm takes the base point 0 to 2, 2 to 5 and 5 back to 0, the square is recorded for 5
      // and the loop ends at the cube, which returns to 0.
      for (;;) {
        for (uint32_t v = 0; v < nodes_; ++v) next[v] = perm[power[v]];
        power.swap(next);
        const uint32_t x = power[l.base];
        if (x == l.base || l.reps.count(x)) break;
        Record(level, x, power);
      }
    }
  }
}

// ---------------------------------------------------------------- output

void SymmetrySearch::WriteCycles(const std::string& label, uint32_t from, uint32_t to,
                                 const std::vector<uint32_t>& perm,
                                 const std::vector<uint32_t>& numbers) {
  // Writes perm restricted to the nodes from to to - 1 as cycles of net numbers. With numbers 1,
  // 2, 3 and the images 0 to 2, 2 to 1, 1 to 0 the text is (1 3 2). numbers is indexed from the
  // first node of the range.
  Dialogue& dlg = session_.dlg;
  std::string line = label;
  const std::size_t limit = dlg.LineLength();
  std::vector<uint8_t> done(nodes_, 0);
  auto flush = [&] {
    dlg.OutText(line);
    dlg.OutLn();
    line = std::string(15, ' ');
  };
  for (uint32_t v = from; v < to; ++v) {
    // Fixed nodes are left out; if nothing moves, only the label is written.
    if (done[v] || perm[v] == v) continue;
    std::string cycle;
    for (uint32_t x = v; !done[x]; x = perm[x]) {
      done[x] = 1;
      cycle += (cycle.empty() ? "(" : " ") + std::to_string(numbers[x - from]);
    }
    cycle += ")";
    // Labels and indents are 15 characters wide, so a longer line already holds a cycle. A cycle
    // too long for any line is still written whole.
    if (line.size() + cycle.size() > limit && line.size() > 15) flush();
    line += cycle;
  }
  flush();
}

// At a transition level each place is already alone in its cell, so perm moves no place and that
// line is dropped.
void SymmetrySearch::WriteGenerator(bool placeLevel, const std::vector<uint32_t>& perm) {
  if (placeLevel) {
    WriteCycles("* Places:      ", 0, places_, perm, net_.placeNumbers);
    WriteCycles("  Transitions: ", places_, nodes_, perm, net_.transitionNumbers);
  } else {
    WriteCycles("* Transitions: ", places_, nodes_, perm, net_.transitionNumbers);
  }
}

// Must follow BuildGraph, which sets nodes_ and places_, and precede Attributes and
// InitialPartition, which use the answers.
void SymmetrySearch::AskOptions() {
  tirm::Dialogue& dlg = session_.dlg;
  fixed_.assign(nodes_, 0);
  if (dlg.AskYesNo("Do You want to set fixpoints")) {
    for (bool places : {true, false}) {
      for (;;) {
        dlg.TermText("fix ");
        const NodeChoice choice = AskNode(dlg, session_.net, session_.options, places, false);
        dlg.TermLn();
        if (!choice.Found() || choice.node == NoNode) break;
        const auto& index = places ? net_.placeIndex : net_.transitionIndex;
        // The dialogue returns node numbers of the net; a node without an index in the compiled
        // net is ignored.
        if (choice.node < index.size() && index[choice.node] != NoIndex)
          fixed_[(places ? 0 : places_) + index[choice.node]] = 1;
      }
    }
  }
  symmetricInitial_ = dlg.AskYesNo("Initial state to be symmetric");
  writing_ = dlg.AskYesNo("Write the symmetries to the session file");
}

// ---------------------------------------------------------------- the chain

void SymmetrySearch::BuildLevels(const Partition& root) {
  // Follows a single path from the root partition to a discrete one and records at each step what
  // TryBranch needs to repeat it with another node.
  Partition part = root;
  uint32_t cell = 0, base = 0;
  while (Target(part, cell, base)) {
    Level level;
    level.base = base;
    level.cellStart = part.start[cell];
    level.members.assign(part.elems.begin() + part.start[cell],
                         part.elems.begin() + part.start[cell] + part.size[cell]);
    std::sort(level.members.begin(), level.members.end());
    // Copied before base is singled out, since the branches start from this state.
    level.before = part;
    Refine(part, Individualise(part, base), &level.trace, nullptr);
    levels_.push_back(std::move(level));
  }
  leaf_ = std::move(part);
}

// The representatives of every member of the base point's orbit under the
// representatives of this level and the deeper ones (node permutations,
// ascending members, the base point left out).
std::vector<std::vector<uint32_t>> SymmetrySearch::Transversal(std::size_t level) const {
  // A search over the orbit from base: each newly reached member gets the permutation of its
  // predecessor followed by one generator.
  std::vector<const std::vector<uint32_t>*> gens;
  for (std::size_t j = level; j < levels_.size(); ++j)
    for (const auto& [member, perm] : levels_[j].reps) gens.push_back(&perm);
  const uint32_t base = levels_[level].base;
  std::map<uint32_t, std::vector<uint32_t>> reached;
  std::vector<uint32_t> identity(nodes_);
  std::iota(identity.begin(), identity.end(), 0);
  reached[base] = identity;
  std::vector<uint32_t> todo{base};
  while (!todo.empty()) {
    const uint32_t x = todo.back();
    todo.pop_back();
    for (const auto* g : gens) {
      const uint32_t y = (*g)[x];
      if (reached.count(y)) continue;
      const std::vector<uint32_t>& ux = reached[x];
      std::vector<uint32_t> uy(nodes_);
      // ux takes base to x and g takes x to y, so the product takes base to y.
      for (uint32_t v = 0; v < nodes_; ++v) uy[v] = (*g)[ux[v]];
      reached.emplace(y, std::move(uy));
      todo.push_back(y);
    }
  }
  std::vector<std::vector<uint32_t>> out;
  for (auto& [member, perm] : reached)
    if (member != base) out.push_back(std::move(perm));
  return out;
}

void SymmetrySearch::WriteClasses() {
  tirm::Dialogue& dlg = session_.dlg;
  const NetOptions& o = session_.options;
  for (bool places : {true, false}) {
    dlg.OutText(places ? "Classes of equivalent places:" : "Classes of equivalent transitions:");
    dlg.OutLn();
    const auto& classes = places ? group_.placeClasses_ : group_.transitionClasses_;
    for (std::size_t k = 0; k < classes.size(); ++k) {
      NodeSet set;
      for (uint32_t n : classes[k]) NodeSetIncl(set, n);
      NodeSetWriteNodes(
          dlg, session_.net, o.Coloured(), places, places ? o.placeNames : o.transitionNames,
          places ? o.placeColours : o.transitionColours, set, 3, static_cast<uint32_t>(k + 1));
    }
    dlg.OutLn();
  }
}

// Turns the chain into the stored group. The group size is the product of the orbit lengths of the
// base points: orbits of 3 and 2 members make 6 symmetries.
void SymmetrySearch::Finish() {
  tirm::Dialogue& dlg = session_.dlg;
  group_.generators_ = generators_;
  group_.places_ = places_;
  uint64_t count = 1;
  bool overflow = false;
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    std::vector<std::vector<uint32_t>> u = Transversal(i);
    count *= u.size() + 1;
    // The count is clamped at each step, which also keeps the next product within 64 bits. The
    // overflow flag stays set.
    if (count > 0xFFFFFFFFull) {
      overflow = true;
      count = 0xFFFFFFFFull;
    }
    // Levels with a transition as base point count towards the size but are not stored, as their
    // permutations leave the places alone.
    if (levels_[i].base >= places_ || u.empty()) continue;
    SymmetryGroup::Level level;
    level.base = levels_[i].base;
    for (auto& perm : u) level.u.emplace_back(perm.begin(), perm.begin() + places_);
    group_.levels_.push_back(std::move(level));
  }
  group_.count_ = static_cast<uint32_t>(count);
  group_.overflow_ = overflow;
  dlg.TermLn();
  if (generators_ == 0) {
    group_.status_ = 'T';
    dlg.TermLn();
    dlg.TermText("Identity is the only symmetry!", true);
  }
  std::string line = std::to_string(generators_) + " generators for" +
                     (overflow ? " more than " : " ") + std::to_string(count) +
                     " symmetries found!";
  dlg.TermText(line, true);
  if (writing_) {
    dlg.OutText(line);
    dlg.OutLn();
  }
  // the classes: the orbits of every representative
  std::map<uint32_t, std::vector<uint32_t>> byRoot;
  for (uint32_t v = 0; v < nodes_; ++v) byRoot[Find(v)].push_back(v);
  std::vector<std::vector<uint32_t>> orbits;
  for (auto& [root, members] : byRoot) orbits.push_back(members);
  // Each orbit is ascending, so sorting orders them by smallest node and puts the place classes
  // before the transition classes.
  std::sort(orbits.begin(), orbits.end());
  group_.initialSymmetric_ = true;
  const auto& initial = firing_.InitialMarking();
  for (const auto& orbit : orbits) {
    const bool places = orbit.front() < places_;
    std::vector<uint32_t> numbers;
    for (uint32_t v : orbit) {
      numbers.push_back(places ? net_.placeNumbers[v] : net_.transitionNumbers[v - places_]);
      // One place with a different token number in its orbit means that some symmetry changes the
      // initial marking.
      if (places && initial[v] != initial[orbit.front()]) group_.initialSymmetric_ = false;
    }
    (places ? group_.placeClasses_ : group_.transitionClasses_).push_back(std::move(numbers));
  }
  group_.transitionNumbers_ = net_.transitionNumbers;
  WriteClasses();
  if (group_.status_ == '?') group_.status_ = 'G';
}

// The order matters: the graph gives the node numbers for the questions, the answers shape the
// attributes, and acc_ and touched_ must be zeroed before the first refinement.
void SymmetrySearch::Execute() {
  tirm::Dialogue& dlg = session_.dlg;
  BuildGraph();
  AskOptions();
  Attributes();
  acc_.assign(nodes_, 0);
  touched_.assign(nodes_, 0);
  Partition root;
  InitialPartition(root);
  // Only transitions are looked at: if each is alone in its cell, the search is skipped, even when
  // places still share one.
  bool trivial = true;
  for (uint32_t t = places_; t < nodes_; ++t)
    if (root.size[root.cellOf[t]] > 1) trivial = false;
  if (trivial) {
    dlg.TermText("Trivial transition partition!", true);
    group_.status_ = 'T';
    group_.generators_ = 0;
    return;
  }
  dlg.TermText("Generators: ");
  dlg.CounterClear();
  if (writing_) {
    dlg.OutText("Generating set of the symmetries: ");
    dlg.OutLn();
  }
  BuildLevels(root);
  Run();
  Finish();
}

// Leaves the outcome in group.status_: T for only the identity or a trivial transition partition,
// G for generators found, S for lack of memory, Q for a break by the user.
void ComputeSymmetries(Session& session, FiringContext& firing, SymmetryGroup& group) {
  tirm::Dialogue& dlg = session.dlg;
  dlg.TermText("Computing symmetries", true);
  group.Free();
  // The firing context is released at the end only if it was prepared here; a caller that had it
  // ready keeps it.
  const bool wasPrepared = firing.FiringInitialised();
  firing.PrepareFiring(session.net);
  bool writing = false;
  if (!firing.FiringInitialised()) {
    group.status_ = 'S';
  } else {
    // Built after PrepareFiring, because it holds a reference to the compiled net, and outside the
    // try block, so that Writing can still be asked after an abort.
    SymmetrySearch search(session, firing, group);
    try {
      search.Execute();
    } catch (const std::bad_alloc&) {
      group.Free();
      group.status_ = 'S';
    } catch (const Interrupted&) {
      group.Free();
      group.status_ = 'Q';
    }
    writing = search.Writing();
  }
  if (group.status_ == 'S' || group.status_ == 'Q') {
    const char* why = group.status_ == 'S' ? "memory overflow." : "user interrupt.";
    dlg.TermText(" Calculation aborted due to ");
    dlg.TermText(why, true);
    if (writing) {
      dlg.OutText(" Calculation aborted due to ");
      dlg.OutText(why);
      dlg.OutLn();
    }
  }
  if (!wasPrepared) firing.ReleaseFiring();
}

}  // namespace tirm
