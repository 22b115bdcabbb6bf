#pragma once
// The diamond reduction: of the steps of a maximal enabled set only those
// are kept that cannot be split into independent parts whose firing one
// after the other leads to the same state. Independence comes from
// dependency lists between spontaneous transitions built once per
// preparation from the disturbance relation (condition places consumed,
// signalled transitions whose places are filled) and the signal roots.

#include <cstdint>
#include <span>
#include <vector>

#include "firing/StepRule.h"

namespace tirm {

// The roots of every transition: the spontaneous transitions it is reached
// from over signal arcs (a spontaneous transition is its own root),
// ascending, as spans over words.
void ComputeSignalRoots(const FiringContext& ctx, Spans& roots, std::vector<uint32_t>& words);

class Diamonds {
 public:
  bool Built() const { return built_; }
  // Builds the disturbance and dependency lists, with greediness in use also
  // the greedy tables; returns whether the dependency relation has a cycle.
  bool Build(const FiringContext& ctx);
  void Release();

  // Appends the diamond-reduced steps of the set m (ascending), in the order
  // in which they are pushed to the front of a list. greedy: the enabled
  // greedy transitions of m, empty for none. A step equal to one of the
  // first `earlier` entries of result is not added.
  void DiamondSteps(FiringContext& ctx, std::span<const uint32_t> m,
                    std::span<const uint32_t> greedy, StepList& result, uint32_t earlier);
  // Removes the steps that are the union of two independent listed steps.
  void DiamondPostFilter(const FiringContext& ctx, StepList& list) const;

  std::span<const uint32_t> Dependencies(uint32_t x) const {
    return {depWords_.data() + dep_.begin[x], dep_.Size(x)};
  }
  std::span<const uint32_t> Disturbers(uint32_t t) const {
    return {disturbWords_.data() + disturb_.begin[t], disturb_.Size(t)};
  }
  bool DependencyHasCycle() const;

 private:
  struct Item {
    std::vector<uint32_t> t, s;
    bool split;
  };
  void BuildDisturbance(const CompiledNet& net, const FiringContext& ctx);
  void BuildDependencies(const CompiledNet& net, const FiringContext& ctx);
  void BuildGreedyTables(const CompiledNet& net, const FiringContext& ctx);
  std::span<const uint32_t> Roots(uint32_t t) const {
    return {rootWords_.data() + roots_.begin[t], roots_.Size(t)};
  }
  void Decompose(const Item& item, std::span<const uint32_t> greedy, std::vector<Item>& work);
  void Split(const Item& item, std::span<const uint32_t> greedy, std::vector<Item>& work);
  void Add(std::span<const uint32_t> step);
  bool NotDisturbed(std::span<const uint32_t> x, std::span<const uint32_t> y,
                    bool greedyCheck) const;

  bool built_ = false;
  bool greedyInUse_ = false;
  Spans roots_, disturb_, dep_;
  std::vector<uint32_t> rootWords_, disturbWords_, depWords_;
  std::vector<uint8_t> inGF_, inGS_;  // per transition
  // per call
  StepList* out_ = nullptr;
  uint32_t earlier_ = 0;
  uint32_t firstAdded_ = 0;
  std::vector<uint32_t> index_, low_, order_, tarjanStack_;
  std::vector<uint8_t> onStack_;
};

}  // namespace tirm
