// The picture of a net.

#include "dot/NetPicture.h"

#include <string>

#include "dot/DotText.h"

namespace tirm::dot {

namespace {

// Gives declarations, edges and frames the same identifier for a node. The letter is needed
// because a place and a transition can share a number: place 3 becomes p3, transition 3 becomes
// t3.
std::string IdOf(const Node* node) {
  return (node->isPlace ? "p" : "t") + std::to_string(node->number);
}

// Stacks up to three lines: id, name and marking. Place 3 named buf with two tokens reads p3, buf,
// 2 tokens; a blank name or a zero marking drops its line.
std::string PlaceLabel(const Node* p) {
  std::string label = "p" + std::to_string(p->number);
  const std::string name = TrimmedName(p->name);
  if (!name.empty()) label += "\n" + name;
  if (p->marking > 0) {
    label += "\n" + std::to_string(p->marking) + (p->marking == 1 ? " token" : " tokens");
  }
  return label;
}

// The mode: "g" greedy, "&" conjunctive and "v" disjunctive signals, only
// for forced transitions.
std::string TransitionLabel(const Node* t) {
  std::string label = "t" + std::to_string(t->number);
  const std::string name = TrimmedName(t->name);
  if (!name.empty()) label += "\n" + name;
  // Each part puts a comma before itself only if something is there already: priority 2, greedy
  // and conjunctive signals give "pri 2, greedy, & signals".
  std::string extra;
  if (t->priority > 0) extra += "pri " + std::to_string(t->priority);
  if (t->greedy) extra += std::string(extra.empty() ? "" : ", ") + "greedy";
  if (!t->signals.empty()) {
    extra += std::string(extra.empty() ? "" : ", ") + (t->conjunction ? "& signals" : "v signals");
  }
  if (!extra.empty()) label += "\n" + extra;
  return label;
}

// An arc drawn without a label therefore has weight 1.
std::string WeightAttribute(uint32_t weight) {
  return weight == 1 ? "" : " [label=" + Quoted(std::to_string(weight)) + "]";
}

void WriteNodes(std::string& out, const Net& net) {
  for (const Node* p : net.Places()) {
    out += "  " + IdOf(p) + " [shape=circle, label=" + Quoted(PlaceLabel(p)) +
           (p->marking > 0 ? ", penwidth=2" : "") + "];\n";
  }
  for (const Node* t : net.Transitions()) {
    out += "  " + IdOf(t) + " [shape=box, label=" + Quoted(TransitionLabel(t)) +
           (t->greedy ? ", style=filled, fillcolor=lightyellow" : "") + "];\n";
  }
}

void WriteArcs(std::string& out, const Net& net) {
  // preArcs lead into a place and postArcs out of it, so this one walk draws the arcs in both
  // directions.
  for (const Node* p : net.Places()) {
    for (const BagCell& c : p->preArcs) {
      out += "  " + IdOf(c.node) + " -> " + IdOf(p) + WeightAttribute(c.count) + ";\n";
    }
    for (const BagCell& c : p->postArcs) {
      out += "  " + IdOf(p) + " -> " + IdOf(c.node) + WeightAttribute(c.count) + ";\n";
    }
  }
  for (const Node* t : net.Transitions()) {
    for (const BagCell& c : t->conditions) {
      out += "  " + IdOf(c.node) + " -> " + IdOf(t) +
             " [style=dashed, arrowhead=odot, color=darkgreen, label=" +
             Quoted(std::to_string(c.count)) + "];\n";
    }
    for (const Node* s : t->signals) {
      // A signal list can hold null entries, which have no node to draw from.
      if (s == nullptr) continue;
      out += "  " + IdOf(s) + " -> " + IdOf(t) + " [style=bold, color=blue, arrowhead=vee];\n";
    }
  }
}

// The colours of a coloured node in one frame named after it.
void WriteAggregates(std::string& out, const Net& net) {
  for (bool isPlace : {true, false}) {
    for (const auto& a : net.Coloured(isPlace)) {
      // Graphviz frames a subgraph whose name starts with cluster. The kind letter keeps coloured
      // place 2 (cluster_p2) apart from coloured transition 2 (cluster_t2).
      out += "  subgraph cluster_" + std::string(isPlace ? "p" : "t") + std::to_string(a->number) +
             " {\n    style=rounded; color=gray;\n    label=" +
             Quoted((isPlace ? "coloured place " : "coloured transition ") +
                    std::to_string(a->number) + " " + TrimmedName(a->name)) +
             ";\n   ";
      // Naming a node that WriteNodes has declared puts it in the frame and keeps its shape and
      // label.
      for (const Node* m : a->members) {
        if (m != nullptr) out += " " + IdOf(m) + ";";
      }
      out += "\n  }\n";
    }
  }
}

// The legend_ names can't clash with real nodes, whose ids are p or t and a number, and the node
// defaults set here stay within this subgraph.
void WriteLegend(std::string& out) {
  out +=
      "  subgraph cluster_legend {\n"
      "    label=\"legend\"; style=dashed; color=gray; fontsize=10;\n"
      "    node [fontsize=9, width=0.3, height=0.3];\n"
      "    legend_p [shape=circle, label=\"place\\nmarking\"];\n"
      "    legend_t [shape=box, label=\"transition\\npriority, mode\"];\n"
      "    legend_t2 [shape=box, label=\"forced\\ntransition\"];\n"
      "    legend_c [shape=circle, label=\"tested\\nplace\"];\n"
      "    legend_p -> legend_t [label=\"arc, weight\", fontsize=9];\n"
      "    legend_c -> legend_t [style=dashed, arrowhead=odot, color=darkgreen, "
      "label=\"condition\", fontsize=9];\n"
      "    legend_t -> legend_t2 [style=bold, color=blue, arrowhead=vee, label=\"signal\", "
      "fontsize=9];\n"
      "  }\n";
}

}  // namespace

// DOT defaults reach only what is created after them, so they come first. Nodes are declared
// before the frames and arcs that mention them, because a first mention would already create the
// node.
std::string NetPicture(const Net& net) {
  std::string out = "digraph " + Quoted(TrimmedName(net.name)) + " {\n";
  out += "  rankdir=LR;\n  node [fontname=\"Helvetica\", fontsize=11];\n";
  out += "  edge [fontname=\"Helvetica\", fontsize=10];\n";
  WriteNodes(out, net);
  WriteAggregates(out, net);
  WriteArcs(out, net);
  WriteLegend(out);
  out += "}\n";
  return out;
}

}  // namespace tirm::dot
