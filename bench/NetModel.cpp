// The net model: building a net of 10,000 places and 10,000 transitions
// with 100,000 arcs, finding nodes, replacing arcs, deleting nodes, clearing
// the net, and the node set operations the analyses use.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "net/Net.h"
#include "net/NodeContainers.h"

namespace tirm {
namespace {

// Times the net's own operations and its containers, for the larger part on one random net. The
// arcs are drawn once from a fixed seed and shared, and Build creates all nodes before it sets
// them. The deleting and clearing benchmarks use up their net, so they rebuild it in each pass
// with the clock stopped. BM_BuildNet builds under the clock, and the remaining benchmarks set up
// their data once before the loop.
constexpr NodeNumber Nodes = 10000;
constexpr int Arcs = 100000;

// Ends are kept as numbers, not node pointers, so one list serves every net that Build fills.
// toTransition tells the direction: true is an arc from the place to the transition.
struct ArcSpec {
  NodeNumber place, transition;
  bool toTransition;
  uint32_t weight;
};

std::vector<ArcSpec> RandomArcs() {
  std::mt19937 random(42);
  std::vector<ArcSpec> arcs;
  arcs.reserve(Arcs);
  for (int i = 0; i < Arcs; ++i) {
    // The braces evaluate their entries from left to right, so the order of the draws, and with it
    // the net, is fixed. Pairs are not checked for repeats; one that comes up again in the same
    // direction is simply set again.
    arcs.push_back({static_cast<NodeNumber>(random() % Nodes + 1),
                    static_cast<NodeNumber>(random() % Nodes + 1), random() % 2 == 0,
                    static_cast<uint32_t>(random() % 3 + 1)});
  }
  return arcs;
}

const std::vector<ArcSpec>& TheArcs() {
  static const std::vector<ArcSpec> arcs = RandomArcs();
  return arcs;
}

std::vector<NodeNumber> Numbers(bool shuffled) {
  std::vector<NodeNumber> numbers(Nodes);
  std::iota(numbers.begin(), numbers.end(), NodeNumber{1});
  // A new engine with a fixed seed gives the same shuffled order on every call.
  if (shuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(5));
  return numbers;
}

void Build(Net& net, bool shuffled) {
  for (NodeNumber n : Numbers(shuffled)) {
    // A place and a transition may share a number; the flag tells them apart, here and in
    // FindNode.
    net.NewNode(n, true);
    net.NewNode(n, false);
  }
  for (const ArcSpec& arc : TheArcs()) {
    Node* p = net.FindNode(arc.place, true);
    Node* t = net.FindNode(arc.transition, false);
    if (arc.toTransition) {
      net.SetArc(p, t, arc.weight);
    } else {
      net.SetArc(t, p, arc.weight);
    }
  }
}

void BM_BuildNet(benchmark::State& state) {
  const bool shuffled = state.range(0) != 0;
  for (auto _ : state) {
    // The net lives inside the timed loop, so the time covers its destruction as well as its
    // building.
    Net net;
    Build(net, shuffled);
    benchmark::DoNotOptimize(net.PlaceCount());
  }
  state.SetLabel(shuffled ? "nodes in random order" : "nodes in ascending order");
}
BENCHMARK(BM_BuildNet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindNode(benchmark::State& state) {
  Net net;
  Build(net, false);
  std::mt19937 random(3);
  std::vector<uint32_t> wanted(4096);
  // Draws 0 to 19999 while only 1 to 10000 exist, so about half of the lookups miss.
  for (uint32_t& n : wanted) n = random() % 20000;
  std::size_t i = 0;
  for (auto _ : state) {
    // Masking with 4095 wraps the index only because the table has 4096 entries, a power of two.
    // The low bit of i also picks the kind, so places and transitions alternate.
    const uint32_t n = wanted[i & 4095];
    benchmark::DoNotOptimize(net.FindNode(n, (i & 1) != 0));
    ++i;
  }
}
BENCHMARK(BM_FindNode);

void BM_SetArc(benchmark::State& state) {
  Net net;
  Build(net, false);
  const auto& arcs = TheArcs();
  std::size_t i = 0;
  for (auto _ : state) {
    const ArcSpec& arc = arcs[i++ % arcs.size()];
    // The direction is always place to transition, whatever toTransition says. In the first round
    // through the list, specs of the other direction can therefore add arcs; after it, every call
    // meets an existing arc.
    net.SetArc(net.FindNode(arc.place, true), net.FindNode(arc.transition, false), arc.weight);
  }
}
BENCHMARK(BM_SetArc);

// Deleting a tenth of the nodes of each kind, with all their arcs.
void BM_DeleteNodes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    Build(net, false);
    state.ResumeTiming();
    // Takes 1, 11, up to 9991: 1,000 places and 1,000 transitions.
    for (NodeNumber n = 1; n <= Nodes; n += 10) {
      net.DeleteNode(net.FindNode(n, true));
      net.DeleteNode(net.FindNode(n, false));
    }
    benchmark::DoNotOptimize(net.PlaceCount());
    state.PauseTiming();
    // Empties the net while the clock is stopped, because its destructor runs at the end of the
    // pass, after the clock has been started again.
    net.ClearNet();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteNodes)->Unit(benchmark::kMillisecond);

// The same nodes deleted with one call.
void BM_DeleteNodesAtOnce(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    Build(net, false);
    // The pointers are collected before the clock starts, so the lookups are not timed here,
    // unlike in BM_DeleteNodes.
    std::vector<Node*> doomed;
    for (NodeNumber n = 1; n <= Nodes; n += 10) {
      doomed.push_back(net.FindNode(n, true));
      doomed.push_back(net.FindNode(n, false));
    }
    state.ResumeTiming();
    net.DeleteNodes(doomed);
    benchmark::DoNotOptimize(net.PlaceCount());
    state.PauseTiming();
    net.ClearNet();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteNodesAtOnce)->Unit(benchmark::kMillisecond);

void BM_ClearNet(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Net net;
    Build(net, false);
    state.ResumeTiming();
    net.ClearNet();
    benchmark::DoNotOptimize(net.PlaceCount());
  }
}
BENCHMARK(BM_ClearNet)->Unit(benchmark::kMillisecond);

NodeSet RandomSet(uint32_t seed, uint32_t members, uint32_t range) {
  std::mt19937 random(seed);
  NodeSet set;
  // Draws may repeat, so members is the number of draws and only an upper limit for the size of
  // the set.
  for (uint32_t i = 0; i < members; ++i) NodeSetIncl(set, random() % range);
  return set;
}

void BM_SetOperations(benchmark::State& state) {
  const NodeSet a = RandomSet(1, 5000, 65536);
  const NodeSet b = RandomSet(2, 5000, 65536);
  for (auto _ : state) {
    // The operations change x in place, so each pass starts from a copy. After the union and the
    // intersection x equals a again, and the minus leaves the members of a that are not in b, so
    // the subset test has to hold and cannot stop early at a foreign member.
    NodeSet x = a;
    NodeSetUnion(x, b);
    NodeSetIntersect(x, a);
    NodeSetMinus(x, b);
    benchmark::DoNotOptimize(NodeSetSubset(x, a));
    benchmark::DoNotOptimize(NodeSetMeets(a, b));
    benchmark::DoNotOptimize(NodeSetLast(x));
  }
  state.SetLabel("copy, union, intersect, minus, subset, meets, last over 65536 numbers");
}
BENCHMARK(BM_SetOperations);

void BM_SetIterate(benchmark::State& state) {
  const NodeSet a = RandomSet(1, 5000, 65536);
  for (auto _ : state) {
    uint32_t sum = 0;
    // The sum fits 32 bits: at most 5,000 members below 65,536 add up to less than 328 million.
    for (uint32_t n : a) sum += n;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_SetIterate);

void BM_NodeSetNeighbours(benchmark::State& state) {
  Net net;
  Build(net, false);
  const NodeSet& places = net.NumberSet(true);
  for (auto _ : state) {
    NodeSet pre = NodeSetNeighbours(net, true, true, places);
    benchmark::DoNotOptimize(pre.Count());
  }
  state.SetLabel("pre-set of all 10,000 places");
}
BENCHMARK(BM_NodeSetNeighbours)->Unit(benchmark::kMillisecond);

void BM_NodeSetMaxTrap(benchmark::State& state) {
  Net net;
  Build(net, false);
  for (auto _ : state) {
    // A new copy per pass, since the call reduces the set in place; otherwise later passes would
    // start from the trap already found.
    NodeSet trap = net.NumberSet(true);
    NodeSetMaxTrap(net, trap);
    benchmark::DoNotOptimize(trap.Count());
  }
}
BENCHMARK(BM_NodeSetMaxTrap)->Unit(benchmark::kMillisecond);

// A chain of 2,000 signalling transitions: every entry of the closure holds
// all transitions after it.
void BM_SignalClosureChain(benchmark::State& state) {
  Net net;
  Node* previous = nullptr;
  for (NodeNumber n = 1; n <= 2000; ++n) {
    Node* t = net.NewNode(n, false);
    // Puts the preceding transition into the signals of t, which makes 1,999 links. The closure of
    // such a chain holds 2000 * 1999 / 2 = 1,999,000 pairs, so its size grows with the square of
    // the length.
    if (previous != nullptr) ListInsert(previous, t->signals);
    previous = t;
  }
  for (auto _ : state) {
    SignalTable table = net.ComputeSignalClosure();
    benchmark::DoNotOptimize(table.size());
  }
}
BENCHMARK(BM_SignalClosureChain)->Unit(benchmark::kMillisecond);

void BM_BagMerges(benchmark::State& state) {
  Net net;
  std::vector<Node*> places;
  for (NodeNumber n = 1; n <= 1000; ++n) places.push_back(net.NewNode(n, true));
  Bag a, b;
  // a gets every second place and b every third, so they share every sixth, 167 places. The sum
  // then has 500 + 334 - 167 = 667 cells and the minimum 167 cells of count 1, which makes the
  // inclusion below true.
  for (std::size_t i = 0; i < places.size(); i += 2) BagAdd(a, places[i], 2);
  for (std::size_t i = 0; i < places.size(); i += 3) BagAdd(b, places[i], 1);
  for (auto _ : state) {
    Bag sum = BagSum(a, b);
    Bag min = BagMin(a, b);
    benchmark::DoNotOptimize(BagIncluded(min, sum));
  }
  state.SetLabel("sum, min, included of bags of 500 and 334 cells");
}
BENCHMARK(BM_BagMerges);

// The colour positions of every node of a net folded into one coloured
// place and one coloured transition (10,000 colours each), as the firing
// code and the coloured displays ask for them.
void BM_ColourPositions(benchmark::State& state) {
  Net net;
  Build(net, false);
  for (bool isPlace : {true, false}) {
    std::vector<Node*> members = net.NodeVector(isPlace);
    auto aggregate = Net::NewAggregate(1, static_cast<uint32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
      aggregate->members[i] = members[i];
      // The raw pointer is taken before the owner is moved into the net; moving the owner does not
      // move the aggregate itself.
      members[i]->aggregate = aggregate.get();
    }
    net.InsertAggregate(isPlace, std::move(aggregate));
  }
  for (auto _ : state) {
    uint64_t sum = 0;
    // Two ways to a position are timed: transitions ask their own aggregate, places go through the
    // net by number.
    for (Node* t : net.Transitions()) sum += t->aggregate->PositionOf(t);
    for (Node* p : net.Places()) sum += net.FindColour(true, p->number).colour;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ColourPositions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tirm

BENCHMARK_MAIN();
