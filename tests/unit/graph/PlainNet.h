/*
 * Parses a net file into arc lists over dense indexes, which then serve two consumers: a source
 * that lists and fires steps directly on plain markings, and a conversion into a CompiledNet. The
 * source hands out step numbers lazily while it lists enabled transitions, and firing or asking
 * for a step's changes looks those numbers up again, so a step has to be listed before it is used.
 * The source only refers to the net, which must outlive it and gain no transitions meanwhile.
 */
#pragma once
// A place/transition net read from the place lines of a net file, fired
// under the rule of single spontaneous transitions: the source of steps for
// the search tests and benchmarks, independent of the program's firing.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "firing/StepRule.h"
#include "statespace/GrowthBounds.h"
#include "statespace/StateStore.h"

namespace tirm::testing {

struct PlainArc {
  uint32_t place;  // dense index
  uint32_t weight;
};

// placeNumbers and initial share one index, in file order; transitionNumbers, pre and post share
// another, in ascending transition number.
struct PlainNet {
  std::vector<uint16_t> placeNumbers;
  std::vector<uint32_t> initial;
  std::vector<uint32_t> transitionNumbers;       // ascending
  std::vector<std::vector<PlainArc>> pre, post;  // per transition index

  // Finds the index of transition t, inserting it with empty arc lists if it is new. An insertion
  // shifts the indexes of all higher numbers, so an index obtained earlier may no longer hold.
  std::size_t Index(uint32_t t) {
    auto it = std::lower_bound(transitionNumbers.begin(), transitionNumbers.end(), t);
    const auto k = it - transitionNumbers.begin();
    if (it == transitionNumbers.end() || *it != t) {
      transitionNumbers.insert(it, t);
      pre.insert(pre.begin() + k, std::vector<PlainArc>{});
      post.insert(post.begin() + k, std::vector<PlainArc>{});
    }
    return static_cast<std::size_t>(k);
  }
};

namespace detail {

// Leaves i behind the last digit; without a digit it returns 0 and i stays put.
inline uint32_t ReadNumber(const std::string& s, std::size_t& i) {
  uint32_t n = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    n = 10 * n + (s[i++] - '0');
  return n;
}
inline void SkipBlanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

}  // namespace detail

// Reads the place lines ("nr marking pre-transitions , post-transitions",
// items "t" or "t:m", '<' continues a line) and the transition numbers.
inline PlainNet ReadPlainNet(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  struct Item {
    uint32_t transition, place, weight;
    bool toPlace;
  };
  // Arcs are collected under their transition numbers first, because indexes still move while new
  // transitions turn up.
  std::vector<Item> items;
  PlainNet net;
  // The first line is skipped; place lines run up to the first "@".
  std::size_t k = 1;
  // text outlives one pass of the loop, so a line ending in '<' is joined with the next before it
  // is parsed.
  for (std::string text; k < lines.size() && lines[k] != "@"; ++k) {
    text += lines[k];
    if (!text.empty() && text.back() == '<') {
      text.pop_back();
      continue;
    }
    std::size_t i = 0;
    detail::SkipBlanks(text, i);
    net.placeNumbers.push_back(static_cast<uint16_t>(detail::ReadNumber(text, i)));
    detail::SkipBlanks(text, i);
    net.initial.push_back(detail::ReadNumber(text, i));
    const uint32_t place = static_cast<uint32_t>(net.placeNumbers.size() - 1);
    // Items before the comma put tokens on the place, those after it take them. "3 2 7:2 , 9" is
    // place 3 with 2 tokens, an arc of weight 2 from transition 7 and one of weight 1 to
    // transition 9.
    bool toPlace = true;
    for (;;) {
      detail::SkipBlanks(text, i);
      if (i >= text.size()) break;
      if (text[i] == ',') {
        toPlace = false;
        ++i;
        continue;
      }
      uint32_t t = detail::ReadNumber(text, i), weight = 1;
      if (i < text.size() && text[i] == ':') weight = detail::ReadNumber(text, ++i);
      items.push_back({t, place, weight, toPlace});
    }
    text.clear();
  }
  for (int sections = 0; k < lines.size(); ++k) {
    if (lines[k] == "@") {
      ++sections;
      continue;
    }
    std::size_t i = 0;
    detail::SkipBlanks(lines[k], i);
    // Between the second and third "@", leading numbers are entered as transitions, so that one
    // without any arcs is in the net too.
    if (sections == 2 && i < lines[k].size() &&
        std::isdigit(static_cast<unsigned char>(lines[k][i])))
      net.Index(detail::ReadNumber(lines[k], i));
  }
  for (const Item& item : items) {
    const std::size_t t = net.Index(item.transition);
    (item.toPlace ? net.post : net.pre)[t].push_back({item.place, item.weight});
  }
  return net;
}

// Single transitions as steps, in descending transition order; a step's
// number is given at its first appearance.
class PlainSource {
 public:
  explicit PlainSource(const PlainNet& net) : net_(net), stepOf_(net.transitionNumbers.size(), 0) {}

  bool Steps(std::span<const uint32_t> marking, std::span<const uint32_t>,
             std::vector<uint32_t>& steps, uint32_t& delay) {
    delay = 0;
    steps.clear();
    // A transition with an empty pre list passes the test in every marking.
    for (std::size_t t = net_.pre.size(); t-- > 0;) {
      bool enabled = std::all_of(net_.pre[t].begin(), net_.pre[t].end(),
                                 [&](const PlainArc& a) { return marking[a.place] >= a.weight; });
      if (!enabled) continue;
      // 0 marks a transition not yet numbered. If indexes 2 and 0 are enabled first, they become
      // steps 1 and 2; when 1 joins them later it becomes step 3, and the list reads 1, 3, 2.
      if (stepOf_[t] == 0) {
        stepOf_[t] = ++stepCount_;
        transitionOf_.push_back(static_cast<uint32_t>(t));
      }
      steps.push_back(stepOf_[t]);
    }
    return true;
  }
  // The step must be enabled in this marking: the counts are unsigned and are not checked again
  // here.
  void Fire(uint32_t step, uint32_t, std::span<const uint32_t> marking, std::span<const uint32_t>,
            std::vector<uint32_t>& next, std::vector<uint32_t>&) {
    next.assign(marking.begin(), marking.end());
    const uint32_t t = transitionOf_[step - 1];
    for (const PlainArc& a : net_.pre[t]) next[a.place] -= a.weight;
    for (const PlainArc& a : net_.post[t]) next[a.place] += a.weight;
  }
  bool StepChanges(uint32_t step, std::vector<EntryChange>& changes) const {
    changes.clear();
    AddChanges(transitionOf_[step - 1], changes);
    return MergeChanges(changes);
  }
  bool AcceptCovering(const std::vector<std::size_t>&) const { return true; }
  // Off: every place counts as one a covering marking may exceed.
  bool findWeightings = true;
  void IncreasablePlaces(std::vector<uint8_t>& increasable) const {
    if (!findWeightings) {
      increasable.assign(net_.initial.size(), 1);
      return;
    }
    // Takes in every transition of the net, whether or not it has been given a step number.
    std::vector<std::vector<EntryChange>> changes(net_.pre.size());
    for (std::size_t t = 0; t < changes.size(); ++t) {
      AddChanges(t, changes[t]);
      MergeChanges(changes[t]);
    }
    increasable = tirm::IncreasablePlaces(net_.initial.size(), changes);
  }
  uint32_t StepCount() const { return stepCount_; }
  uint32_t TransitionOf(uint32_t step) const {
    return net_.transitionNumbers[transitionOf_[step - 1]];
  }

 private:
  void AddChanges(std::size_t t, std::vector<EntryChange>& changes) const {
    // Widened before the sign changes; negating a 32-bit unsigned 1 would give 4294967295.
    for (const PlainArc& a : net_.pre[t]) changes.push_back({a.place, -int64_t{a.weight}});
    for (const PlainArc& a : net_.post[t]) changes.push_back({a.place, int64_t{a.weight}});
  }

  const PlainNet& net_;
  std::vector<uint32_t> stepOf_;
  std::vector<uint32_t> transitionOf_;
  uint32_t stepCount_ = 0;
};

// The plain net of a public net file, compiled for the program's firing rule.
inline CompiledNet CompileNetFile(const std::string& path) {
  const PlainNet plain = ReadPlainNet(path);
  CompiledNetBuilder b;
  for (std::size_t p = 0; p < plain.placeNumbers.size(); ++p)
    b.Place(plain.placeNumbers[p], plain.initial[p]);
  for (std::size_t t = 0; t < plain.transitionNumbers.size(); ++t) {
    const uint32_t number = plain.transitionNumbers[t];
    b.Transition(number);
    // Arcs hold dense place indexes, while the builder is given the file's own place numbers.
    for (const auto& arc : plain.pre[t]) b.Pre(plain.placeNumbers[arc.place], number, arc.weight);
    for (const auto& arc : plain.post[t]) b.Post(number, plain.placeNumbers[arc.place], arc.weight);
  }
  return b.Build();
}

}  // namespace tirm::testing
