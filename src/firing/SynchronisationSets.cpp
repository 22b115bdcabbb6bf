// Synchronisation sets: their dialogue, their file, their check and the
// filter of the step lists.
#include "firing/SynchronisationSets.h"

#include <algorithm>

#include "firing/StepWork.h"
#include "net/Net.h"
#include "netio/NetInput.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"
#include "shell/FileNaming.h"

namespace tirm {

using namespace steps;

namespace {

// Obtains sets of transitions that are to fire together, checks them, and thins out step lists by
// them. ObtainSynchroList repeats the reading from a file or the terminal until CheckSynchroList
// agrees, and only then replaces sets_, which SynchroFilter and SynchroSetOf read. Sets must be
// ascending lists of dense indices, because they are searched by halving and intersected by
// merging; files hold the net's transition numbers instead. PrePlacesMeet marks the pre-places of
// one set and looks for them under the other.
bool PrePlacesMeet(const CompiledNet& net, const std::vector<uint32_t>& a,
                   const std::vector<uint32_t>& b) {
  std::vector<uint8_t> pre(net.PlaceCount(), 0);
  for (uint32_t t : a)
    for (const auto& arc : net.Pre(t)) pre[arc.place] = 1;
  for (uint32_t t : b)
    for (const auto& arc : net.Pre(t))
      if (pre[arc.place]) return true;
  return false;
}

}  // namespace

bool SynchronisationSets::CheckSynchroList(const FiringContext& ctx, const SetList& list) {
  Dialogue& dlg = const_cast<FiringContext&>(ctx).Dlg();
  if (list.empty()) {
    dlg.TermText("Synchro-list is empty", true);
    return false;
  }
  const CompiledNet& net = ctx.Compiled();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& set = list[i];
    // Refused without a message of its own. This also catches a set from a file that shrank
    // because its transitions were not found.
    if (set.size() < 2) return false;
    if (std::any_of(set.begin(), set.end(), [&](uint32_t t) { return ctx.IsForced(t); })) {
      dlg.TermText("forced transition found", true);
      return false;
    }
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      if (Meets(set, list[j])) {
        dlg.TermText("intersecting sets found", true);
        return false;
      }
      // Two sets with a common pre-place could take tokens from each other. Conflicts inside one
      // set are not tested.
      if (PrePlacesMeet(net, set, list[j])) {
        dlg.TermText("conflict found", true);
        return false;
      }
    }
  }
  return true;
}

bool SynchronisationSets::ReadFromTerminal(FiringContext& ctx, Net& net, SetList& list) {
  Dialogue& dlg = ctx.Dlg();
  const CompiledNet& compiled = ctx.Compiled();
  if (dlg.AskYesNo("All spontaneous transitions to be synchronized")) {
    list.push_back(ctx.SpontaneousList());
    if (dlg.AskYesNo("Write a file")) WriteSynchroFile(ctx, net, list);
    return true;
  }
  dlg.TermText("Please, give transitions to be synchronized:", true);
  do {
    std::vector<uint32_t> set;
    for (;;) {
      const NodeChoice choice = AskNode(dlg, net, ctx.Options(), false, false);
      if (!choice.Found() || choice.node == NoNode) break;
      const uint32_t t = choice.node < compiled.transitionIndex.size()
                             ? compiled.transitionIndex[choice.node]
                             : NoIndex;
      // A number without a compiled transition is passed over, and the next one is asked for.
      if (t == NoIndex) continue;
      if (ctx.IsForced(t)) {
        dlg.TermText(" is not spontaneous", true);
      } else if (std::binary_search(set.begin(), set.end(), t)) {
        dlg.TermText(" is already included", true);
      } else {
        set.insert(std::lower_bound(set.begin(), set.end(), t), t);
        dlg.TermLn();
      }
    }
    dlg.TermLn();
    // Smaller sets are dropped here, since CheckSynchroList would refuse the whole list for one of
    // them.
    if (set.size() >= 2) list.insert(list.begin(), std::move(set));
  } while (dlg.AskYesNo("Next synchro-set"));
  if (!list.empty() && dlg.AskYesNo("Write a file")) WriteSynchroFile(ctx, net, list);
  return true;
}

void SynchronisationSets::ObtainSynchroList(FiringContext& ctx, Net& net) {
  Dialogue& dlg = ctx.Dlg();
  for (;;) {
    // A new list for each round, so a refused one leaves nothing behind.
    SetList list;
    dlg.TermText("Synchro-list ");
    const uint32_t open = dlg.OpenCategoryFile(true, false, SynchroCategory);
    if ((open & InputFileOpen) != 0) {
      ReadSynchroFile(ctx, net, list);
      dlg.CloseFiles(true, false);
    } else {
      ReadFromTerminal(ctx, net, list);
    }
    if (CheckSynchroList(ctx, list)) {
      sets_ = std::move(list);
      return;
    }
    dlg.TermText("Synchro-list is not consistent", true);
  }
}

void SynchronisationSets::WriteSynchroFile(FiringContext& ctx, Net& net, const SetList& list) {
  Dialogue& dlg = ctx.Dlg();
  dlg.TermText("Synchro-list ");
  const uint32_t open = dlg.OpenCategoryFile(false, true, SynchroCategory);
  if ((open & OutputFileOpen) == 0) {
    dlg.CloseFiles(false, true);
    return;
  }
  WriteSynchroList(ctx, net, list);
  dlg.CloseFiles(false, true);
}

void SynchronisationSets::WriteSynchroList(FiringContext& ctx, const Net& net,
                                           const SetList& list) {
  Dialogue& dlg = ctx.Dlg();
  const CompiledNet& compiled = ctx.Compiled();
  dlg.OutText("Synchro for net");
  dlg.OutNumber(net.number, 2);
  dlg.OutText(":");
  dlg.OutLn();
  for (std::size_t a = 0; a < list.size(); ++a) {
    dlg.OutNumber(static_cast<uint32_t>(a + 1), 4);
    dlg.OutText(":");
    const auto& set = list[a];
    for (std::size_t i = 0; i < set.size(); ++i) {
      // Ten numbers go on a line; the five blanks match the four columns of the set number and its
      // colon, so the numbers line up.
      if (i > 0 && i % 10 == 0) {
        dlg.OutLn();
        dlg.OutText("     ");
      }
      dlg.OutNumber(compiled.transitionNumbers[set[i]], 4);
      dlg.OutText(i + 1 == set.size() ? ";" : ",");
    }
    dlg.OutLn();
  }
  dlg.OutText("@");
  dlg.OutLn();
}

void SynchronisationSets::ReadSynchroFile(FiringContext& ctx, const Net& net, SetList& list) {
  Dialogue& dlg = ctx.Dlg();
  const CompiledNet& compiled = ctx.Compiled();
  // Skips to the first t, which in the header from WriteSynchroList is the last letter of "net";
  // the net number follows it.
  for (char c = dlg.ReadChar(); c != 't'; c = dlg.ReadChar()) {
    if (c == 0 || c == '@') {
      dlg.TermText("Wrong file", true);
      return;
    }
  }
  const Dialogue::Number netNumber = dlg.ReadNumber();
  if (!netNumber.ok || netNumber.terminator != ':') {
    dlg.TermText("Wrong File", true);
    return;
  }
  // Another net number only brings a message; the transition numbers are then looked up in the
  // present net.
  if (netNumber.value != net.number) dlg.TermText("Net number mismatch!", true);
  dlg.SkipLine();
  char after = 0;
  for (uint32_t i = 1;; ++i) {
    Dialogue::Number a = dlg.ReadNumber();
    while (!a.ok && a.terminator == EOL) a = dlg.ReadNumber();
    // Sets must be numbered 1, 2, 3 and so on without gaps. Anything else ends the list, and only
    // @ is a proper end.
    if (!a.ok || a.value != i || a.terminator != ':') {
      after = a.terminator;
      break;
    }
    std::vector<uint32_t> set;
    for (;;) {
      // A line break inside a set is read over, as WriteSynchroList puts one after every ten
      // numbers.
      Dialogue::Number t = dlg.ReadNumber();
      while (!t.ok && t.terminator == EOL) t = dlg.ReadNumber();
      if (!t.ok) {
        dlg.TermText("Wrong file", true);
        // The part read so far stays in the list, and ObtainSynchroList has it judged by
        // CheckSynchroList like other sets.
        list.insert(list.begin(), std::move(set));
        return;
      }
      const uint32_t index =
          t.value < compiled.transitionIndex.size() ? compiled.transitionIndex[t.value] : NoIndex;
      if (index == NoIndex)
        dlg.TermText("transition not found", true);
      else if (!std::binary_search(set.begin(), set.end(), index))
        set.insert(std::lower_bound(set.begin(), set.end(), index), index);
      if (t.terminator == ';') break;
      if (t.terminator != ',') {
        dlg.TermText("Wrong file", true);
        list.insert(list.begin(), std::move(set));
        return;
      }
    }
    // Putting each set in front turns the order round: a file with sets 1 and 2 gives a list of 2
    // and then 1, so SynchroSetOf returns 1 for a transition of the file's set 2.
    list.insert(list.begin(), std::move(set));
    dlg.SkipLine();
  }
  if (after != '@') dlg.TermText("Wrong file", true);
}

void SynchronisationSets::SynchroFilter(StepList& list) const {
  std::vector<uint8_t> removed(list.Size(), 0);
  std::vector<uint32_t> a, b;
  for (const auto& y : sets_) {
    for (uint32_t i = 0; i < list.Size(); ++i) {
      if (removed[i]) continue;
      a.clear();
      std::set_intersection(list[i].begin(), list[i].end(), y.begin(), y.end(),
                            std::back_inserter(a));
      if (a.empty()) continue;
      for (uint32_t j = 0; j < list.Size(); ++j) {
        // A step already removed, even on account of an earlier set, no longer counts against
        // others.
        if (j == i || removed[j]) continue;
        b.clear();
        std::set_intersection(list[j].begin(), list[j].end(), y.begin(), y.end(),
                              std::back_inserter(b));
        // Only a strictly larger part that contains this one removes the step. For the set {1,2,3}
        // and the steps {1}, {1,2} and {3}, the first goes because of the second, while {3} stays.
        // Equal parts leave both steps in.
        if (b.size() > a.size() && Subset(a, b)) {
          removed[i] = 1;
          break;
        }
      }
    }
  }
  StepList kept;
  for (uint32_t i = 0; i < list.Size(); ++i)
    if (!removed[i]) kept.Add(list[i]);
  list = kept;
}

uint32_t SynchronisationSets::SynchroSetOf(uint32_t transition) const {
  // In a list that passed CheckSynchroList no two sets intersect, so the first hit is the only
  // one.
  for (std::size_t i = 0; i < sets_.size(); ++i)
    if (std::binary_search(sets_[i].begin(), sets_[i].end(), transition))
      return static_cast<uint32_t>(i + 1);
  return 0;
}

}  // namespace tirm
