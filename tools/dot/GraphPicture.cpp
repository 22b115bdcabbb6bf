// The picture of a reachability graph.

#include "dot/GraphPicture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dot/DotText.h"
#include "firing/StepRule.h"
#include "statespace/ReachabilityGraph.h"

namespace tirm::dot {

// Computes the reachability graph of a session's net with nobody at the keyboard and turns it into
// DOT text. GraphPicture puts the input files where the dialogue expects them, prepares the keys
// and runs ComputeGraph. ReadKey answers Q while a key is reported waiting, then gives the
// prepared keys, then N up to a fixed count. A finished graph goes to Picture, which writes the
// states first and then their arcs; other outcomes become an error text.
unsigned char QuietConsole::ReadKey() {
  if (KeyWaiting()) return 'Q';
  if (next_ < keys_.size()) return static_cast<unsigned char>(keys_[next_++]);
  // A dialogue that will not end on "no" is ended instead of answered forever.
  if (++answers_ > 1000) throw SessionEnd{1};
  return 'N';
}

namespace {

std::string MarkingText(const CompiledNet& net, const std::vector<uint32_t>& marking) {
  std::string text;
  uint32_t shown = 0;
  for (std::size_t i = 0; i < marking.size(); ++i) {
    if (marking[i] == 0) continue;
    // Starts a new label line before the first, seventh and thirteenth place shown, and so on.
    // Tokens 1, 0, 2 on places 1 to 3 give "\np1 p3:2".
    text += (shown % 6 == 0) ? "\n" : " ";
    text += "p" + std::to_string(net.placeNumbers[i]);
    if (marking[i] != 1) text += ":" + std::to_string(marking[i]);
    ++shown;
  }
  return shown == 0 ? "\nempty" : text;
}

// The clock positions of the marked places (arc-timed nets).
std::string ClockText(const CompiledNet& net, const std::vector<uint32_t>& marking,
                      const std::vector<uint32_t>& clocks) {
  std::string text;
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    // Clocks at 0 are left out as well, so a marked place without an entry has its clock at 0.
    if (marking[i] == 0 || clocks[i] == 0) continue;
    text += (text.empty() ? "\nclocks " : " ");
    text += "p" + std::to_string(net.placeNumbers[i]) + "=" + std::to_string(clocks[i]);
  }
  return text;
}

std::string StepText(const StepStore& steps, uint32_t step, uint32_t delay) {
  // Step 3 with transitions 1 and 4 reads "3: {t1,t4}", and with a delay of 2 "delay 2 3:
  // {t1,t4}".
  std::string text = delay == NoDelay ? "" : "delay " + std::to_string(delay) + " ";
  text += std::to_string(step) + ": {";
  const char* gap = "";
  for (uint32_t t : steps.StepTransitionNumbers(step)) {
    text += gap + std::string("t") + std::to_string(t);
    gap = ",";
  }
  return text + "}";
}

std::string StateAttributes(const ComputedGraph& graph, StateNumber s) {
  std::string attributes;
  if (s == 1) attributes += ", penwidth=3";
  // Bad goes before dead because a state gets one fill colour; the label in Picture follows the
  // same order.
  if (graph.IsBad(s)) {
    attributes += ", style=filled, fillcolor=salmon";
  } else if (graph.IsDead(s)) {
    attributes += ", style=filled, fillcolor=lightgray";
  }
  return attributes;
}

std::string Picture(const Session& session, FiringContext& firing, const ComputedGraph& graph) {
  const CompiledNet& net = firing.Compiled();
  const GraphStore& store = graph.store;
  std::string out = "digraph " + Quoted("graph of " + TrimmedName(session.net.name)) + " {\n";
  out += "  node [shape=ellipse, fontname=\"Helvetica\", fontsize=10];\n";
  out += "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  std::vector<uint32_t> marking(net.PlaceCount());
  // Stays empty for nets without time, where ClockText is not called.
  std::vector<uint32_t> clocks(firing.Timed() ? net.PlaceCount() : 0);
  for (StateNumber s = 1; s <= store.StateCount(); ++s) {
    store.LoadState(s, marking, clocks);
    std::string label = "s" + std::to_string(s) + MarkingText(net, marking);
    if (firing.Timed()) label += ClockText(net, marking, clocks);
    if (graph.IsBad(s)) label += "\nbad";
    if (!graph.IsBad(s) && graph.IsDead(s)) label += "\ndead";
    out +=
        "  s" + std::to_string(s) + " [label=" + Quoted(label) + StateAttributes(graph, s) + "];\n";
  }
  const StepStore& steps = firing.Steps();
  for (StateNumber s = 1; s <= store.StateCount(); ++s) {
    const ArcIndex first = store.FirstArc(s);
    for (uint32_t k = 0; k < store.ArcCountOf(s); ++k) {
      const Arc& arc = store.ArcOf(first + k);
      // States count from 1, so target 0 is no state; drawing it would make Graphviz invent a node
      // s0.
      if (arc.target == 0) continue;
      // The delay belongs to the source state, so all arcs leaving it show the same one.
      out += "  s" + std::to_string(s) + " -> s" + std::to_string(arc.target) +
             " [label=" + Quoted(StepText(steps, arc.step, store.StateDelay(s))) + "];\n";
    }
  }
  out += "}\n";
  return out;
}

// Copies an input file into the working directory under the name the
// dialogue offers by default (the net's name with the file's extension).
bool Provide(const Session& session, const std::filesystem::path& file, const char* extension,
             std::string& error) {
  std::error_code ec;
  // The name "net" must agree with the default name that GraphPicture sets, or the dialogue would
  // offer a file that is not there.
  std::filesystem::copy_file(file, session.dlg.PathOf(std::string("net") + extension),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot read " + file.string();
  return !ec;
}

}  // namespace

GraphPictureResult GraphPicture(Session& session, const GraphRequest& request) {
  GraphPictureResult result;
  // Without a rule in the request the one from the options stays in force.
  if (request.rule) session.options.firingRule = *request.rule;
  // Set in both directions, so that options which switch the predicate on do not ask for a file
  // nobody gave.
  session.options.useBadPredicate = !request.badPredicate.empty();
  session.dlg.Naming().defaultName = "net.pnt";
  if (!request.durations.empty() && !Provide(session, request.durations, ".tmd", result.error)) {
    return result;
  }
  if (!request.badPredicate.empty() &&
      !Provide(session, request.badPredicate, ".pdc", result.error)) {
    return result;
  }
  FiringContext firing(session.dlg, session.options);
  ComputedGraph graph;
  auto* console = dynamic_cast<QuietConsole*>(&session.dlg.console());
  if (console != nullptr) {
    // The answers the construction asks for: with arc times the durations
    // file offered (net.tmd) or, without one, the terminal with Q at the
    // first latest firing time (every arc [0,oo]) and no saving; the bad
    // predicate's file offered (net.pdc).
    std::string keys;
    // The keys must follow the order of the questions, durations before predicate. An arc-timed
    // net with a predicate but no durations gets "!\nQN" and then "\n".
    if (session.options.arcTimed) keys += request.durations.empty() ? "!\nQN" : "\n";
    if (!request.badPredicate.empty()) keys += "\n";
    console->SetKeys(keys);
    // Lets the console stop the construction once the limit is passed. The comparison is strict,
    // so a graph of exactly limit states is still drawn.
    console->over = [&graph, &request] { return graph.store.StateCount() > request.limit; };
  }
  const bool computed = ComputeGraph(session, firing, graph);
  // The callback refers to the local graph and must not outlive this call.
  if (console != nullptr) console->over = nullptr;
  if (!computed) {
    result.error = "no graph: the net cannot be fired under these options";
  } else if (graph.store.StateCount() > request.limit) {
    result.error = "the graph has more than " + std::to_string(request.limit) +
                   " states (--limit sets the most states drawn)";
  } else if (graph.results.unboundedFound) {
    result.error = "the net is unbounded: state " + std::to_string(graph.results.coveringState) +
                   " covers state " + std::to_string(graph.results.coveredState);
  } else if (graph.results.memoryExhausted) {
    result.error = "not enough memory for the graph";
  } else {
    result.dot = Picture(session, firing, graph);
    result.ok = true;
  }
  // Runs after success and refusal alike; the picture is plain text by now and no longer needs the
  // graph.
  DiscardGraph(session, firing, graph);
  return result;
}

}  // namespace tirm::dot
