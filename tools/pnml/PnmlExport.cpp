// PNML export.

#include "pnml/PnmlExport.h"

#include <string>

#include "pnml/PnmlNames.h"

namespace tirm::pnml {

namespace {

// Forms the ids that nodes, arcs, conditions, signals and aggregate members refer to. The letter
// keeps them distinct in the document when a place and a transition share a number, as p3 and t3.
std::string IdOf(const Node* node) {
  return (node->isPlace ? "p" : "t") + std::to_string(node->number);
}

// The name for other tools: the name without trailing blanks, or the id for
// a blank name; bytes outside printable ASCII become '_' so that the
// document stays valid UTF-8.
std::string ShownName(const Name& name, const std::string& fallback) {
  std::string text = TrimmedName(name);
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The test is per byte, so a character of two UTF-8 bytes becomes two underscores.
    if (u < 0x20 || u > 0x7E) c = '_';
  }
  return text.empty() ? fallback : text;
}
std::string ShownName(const Node* node) {
  return ShownName(node->name, IdOf(node));
}

const char* Truth(bool flag) {
  return flag ? "true" : "false";
}

// Leaves the element open; the caller writes the content and the closing tag.
void WriteToolStart(std::ostream& out, const char* indent) {
  out << indent << "<toolspecific tool=\"" << ToolName << "\" version=\"1.0\">\n";
}

// The name goes out twice: ShownName may alter it for other tools, while the EncodeName form in
// the node element is the one the importer prefers.
void WritePlace(std::ostream& out, const Node* p) {
  out << "      <place id=\"" << IdOf(p) << "\">\n";
  out << "        <name><text>" << XmlEscaped(ShownName(p)) << "</text></name>\n";
  // The importer starts a place at marking 0, so an empty place needs no element.
  if (p->marking > 0) {
    out << "        <initialMarking><text>" << p->marking << "</text></initialMarking>\n";
  }
  WriteToolStart(out, "        ");
  out << "          <node number=\"" << p->number << "\" name=\"" << XmlEscaped(EncodeName(p->name))
      << "\" icp=\"" << p->icp << "\"/>\n";
  out << "        </toolspecific>\n";
  out << "      </place>\n";
}

void WriteTransition(std::ostream& out, const Node* t) {
  out << "      <transition id=\"" << IdOf(t) << "\">\n";
  out << "        <name><text>" << XmlEscaped(ShownName(t)) << "</text></name>\n";
  WriteToolStart(out, "        ");
  out << "          <node number=\"" << t->number << "\" name=\"" << XmlEscaped(EncodeName(t->name))
      << "\" priority=\"" << t->priority << "\" greedy=\"" << Truth(t->greedy)
      << "\" conjunction=\"" << Truth(t->conjunction) << "\"/>\n";
  for (const BagCell& c : t->conditions) {
    out << "          <condition place=\"" << IdOf(c.node) << "\" weight=\"" << c.count << "\"/>\n";
  }
  for (const Node* s : t->signals) {
    if (s != nullptr) out << "          <signal source=\"" << IdOf(s) << "\"/>\n";
  }
  out << "        </toolspecific>\n";
  out << "      </transition>\n";
}

// count is the caller's running number over the whole document, raised before use, so the ids run
// a1, a2, a3 without repeats.
void WriteArc(std::ostream& out, uint64_t& count, const Node* from, const Node* to, uint32_t weight,
              const ArcTimeTable* times) {
  out << "      <arc id=\"a" << ++count << "\" source=\"" << IdOf(from) << "\" target=\""
      << IdOf(to) << "\">";
  // The importer starts an arc at weight 1, so only other weights are written.
  if (weight != 1) out << "<inscription><text>" << weight << "</text></inscription>";
  // The table is asked only about arcs that leave a place; without a table, or for an arc into a
  // place, a default interval is used. An eft of Infinite32 writes no time element.
  const ArcInterval interval =
      times != nullptr && from->isPlace ? times->ArcTime(from->number, to->number) : ArcInterval{};
  if (interval.eft != Infinite32) {
    out << "<toolspecific tool=\"" << ToolName << "\" version=\"1.0\"><time eft=\"" << interval.eft
        << "\" lft=\"";
    if (interval.lft == Infinite32) {
      // The importer's ToolArcTime turns this spelling back into Infinite32.
      out << "oo";
    } else {
      out << interval.lft;
    }
    out << "\"/></toolspecific>";
  }
  out << "</arc>\n";
}

void WriteAggregates(std::ostream& out, const Net& net) {
  for (bool isPlace : {true, false}) {
    for (const auto& a : net.Coloured(isPlace)) {
      out << "      <aggregate kind=\"" << (isPlace ? "place" : "transition") << "\" number=\""
          << a->number << "\" name=\"" << XmlEscaped(EncodeName(a->name)) << "\" members=\"";
      // The gap is empty before the first member written and a blank afterwards, giving "p1 p2";
      // the importer splits the list at blanks.
      const char* gap = "";
      for (const Node* m : a->members) {
        if (m == nullptr) continue;
        out << gap << IdOf(m);
        gap = " ";
      }
      out << "\"/>\n";
    }
  }
}

}  // namespace

// Writes the net's own data, then one page holding the nodes and after them the arcs. The tags are
// opened and closed by hand, so a new element must go between the matching pair.
void ExportPnml(const Net& net, std::ostream& out, const ArcTimeTable* times) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out << "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">\n";
  out << "  <net id=\"net\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\">\n";
  out << "    <name><text>" << XmlEscaped(ShownName(net.name, "net")) << "</text></name>\n";
  WriteToolStart(out, "    ");
  out << "      <net number=\"" << net.number << "\" name=\"" << XmlEscaped(EncodeName(net.name))
      << "\"/>\n";
  WriteAggregates(out, net);
  out << "    </toolspecific>\n";
  out << "    <page id=\"page\">\n";
  for (const Node* p : net.Places()) WritePlace(out, p);
  for (const Node* t : net.Transitions()) WriteTransition(out, t);
  uint64_t arcs = 0;
  // An arc is taken from its place's lists, preArcs when it enters and postArcs when it leaves, so
  // the transitions need no second pass.
  for (const Node* p : net.Places()) {
    for (const BagCell& c : p->preArcs) WriteArc(out, arcs, c.node, p, c.count, times);
    for (const BagCell& c : p->postArcs) WriteArc(out, arcs, p, c.node, c.count, times);
  }
  out << "    </page>\n";
  out << "  </net>\n";
  out << "</pnml>\n";
}

}  // namespace tirm::pnml
