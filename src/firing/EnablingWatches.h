#pragma once
// The enabled transitions of a plain net (every transition spontaneous, no
// conditions, no time), followed from one marking to the next.
//
// A disabled transition watches one of its pre-arcs whose place holds too
// few tokens; an enabled one is in the enabled list. Going to another
// marking looks only at the places whose load differs: a place that gained
// tokens wakes its watchers, which either find another short pre-arc to
// watch or become enabled; when some place lost tokens, the enabled list is
// tested again (a watched arc stays short when its place loses tokens). The
// cost of a marking thus follows the places that changed and the
// transitions that watch them, not all consumers of those places.

#include <cstdint>
#include <span>
#include <vector>

namespace tirm {

struct CompiledNet;

class EnablingWatches {
 public:
  // Forgets the marking followed so far (a new or changed net).
  void Reset();
  // The transitions of net whose every pre-arc is met in marking, in
  // descending order. The next call must be on the same net.
  const std::vector<uint32_t>& Enabled(const CompiledNet& net, std::span<const uint32_t> marking);

 private:
  struct Watch {
    uint32_t transition;
    uint32_t arc;  // index into the net's pre-arcs
  };
  void Build(const CompiledNet& net, std::span<const uint32_t> marking);
  // The places whose load differs from the marking followed so far; returns
  // whether some place lost tokens. The followed marking becomes marking.
  bool Differences(std::span<const uint32_t> marking);
  void Wake(const CompiledNet& net, uint32_t place, std::span<const uint32_t> marking);
  void RetestEnabled(const CompiledNet& net, std::span<const uint32_t> marking);
  void Place(const CompiledNet& net, uint32_t t, std::span<const uint32_t> marking);

  bool built_ = false;
  std::vector<uint32_t> marking_;
  std::vector<std::vector<Watch>> watches_;  // per place
  std::vector<uint32_t> enabled_;            // in no order
  std::vector<uint32_t> raised_;
  std::vector<uint32_t> sorted_;
};

}  // namespace tirm
