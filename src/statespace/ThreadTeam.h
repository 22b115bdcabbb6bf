#pragma once
// A task split into parts run side by side: part 0 on the calling thread,
// the others on threads of their own, or one after the other on the calling
// thread when no thread can be started.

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

}  // namespace tirm
