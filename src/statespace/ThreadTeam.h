#pragma once
// A task split into parts run side by side: part 0 on the calling thread,
// the others on threads of their own, or one after the other on the calling
// thread when no thread can be started.

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace tirm {

// Calls part(i) for every i in 0 .. parts - 1 and returns once all ended.
template <typename Part>
void RunParts(unsigned parts, Part part) {
  std::vector<std::thread> team;
  unsigned started = 1;
  try {
    for (; started < parts; ++started) team.emplace_back(part, started);
  } catch (const std::system_error&) {
  }
  for (unsigned i = started; i < parts; ++i) part(i);
  if (parts > 0) part(0);
  for (std::thread& t : team) t.join();
}

// The parts a task over count items is split into: at most threads, and
// one more for every perPart items.
inline unsigned PartsFor(uint64_t count, unsigned threads, uint64_t perPart) {
  return static_cast<unsigned>(
      std::max<uint64_t>(1, std::min<uint64_t>(threads, count / perPart + 1)));
}

// Splits the items 0 .. count - 1 into parts runs of about equal length and
// calls range(part, first, last) for each run [first, last) side by side.
template <typename Range>
void RunRanges(uint32_t count, unsigned parts, Range range) {
  RunParts(parts, [&](unsigned part) {
    range(part, static_cast<uint32_t>(uint64_t{count} * part / parts),
          static_cast<uint32_t>(uint64_t{count} * (part + 1) / parts));
  });
}

}  // namespace tirm
