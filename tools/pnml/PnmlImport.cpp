// PNML import through expat. The handlers keep only what becomes the net:
// the nodes with their names and markings, the arcs with interned ends and
// weights, the reference nodes, and this program's own data.
// The net is built once the document has ended, when every id is known.

#include "pnml/PnmlImport.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "pnml/PnmlNames.h"

namespace tirm::pnml {

namespace {

// Stands for a missing id attribute; Use returns it instead of an index into symbols_.
constexpr uint32_t NoSymbol = std::numeric_limits<uint32_t>::max();
constexpr std::size_t TextLimit = 4096;  // longer texts are cut (names) or refused (numbers)

// The elements the stack distinguishes. Other is pushed for a child of this program's toolspecific
// element, and is also what Parent and GrandParent answer when the stack is too short.
enum class Tag {
  Pnml,
  Net,
  Page,
  Place,
  Transition,
  Arc,
  Reference,
  Name,
  Text,
  Marking,
  Inscription,
  ToolTirm,
  Other
};

// Unknown is the state of an id that has been mentioned but not defined, which is allowed until
// the document ends because arcs and references may come before their nodes.
enum class SymbolKind { Unknown, Place, Transition, ReferencePlace, ReferenceTransition };

// One entry per distinct id. How index is read depends on kind: a position in places_ or
// transitions_ for a node, another symbol for a reference.
struct Symbol {
  SymbolKind kind = SymbolKind::Unknown;
  uint32_t index = 0;         // node index, or the referenced symbol
  uint32_t line = 0;          // where it was defined
  uint32_t firstUseLine = 0;  // where it was first used
};

// A node as read so far. Its links to other nodes are kept as symbols, since those nodes may still
// be unread.
struct PendingNode {
  uint32_t symbol = 0;
  uint32_t line = 0;
  std::string name;  // the name text, or empty
  bool hasName = false;
  uint32_t marking = 0;
  // this program's own data
  std::optional<uint32_t> number;
  std::optional<Name> exactName;
  uint32_t icp = 0;
  uint32_t priority = 0;
  bool greedy = false;
  bool conjunction = false;
  std::vector<std::pair<uint32_t, uint32_t>> conditions;  // place symbol, count
  std::vector<uint32_t> signals;                          // source symbols
};

struct PendingArc {
  uint32_t source = NoSymbol;
  uint32_t target = NoSymbol;
  uint32_t weight = 1;
  uint32_t line = 0;
  bool timed = false;  // this program's arc time interval
  uint32_t eft = 0;
  uint32_t lft = 0;
};

struct PendingAggregate {
  bool isPlace = true;
  uint32_t number = 0;
  Name name{};
  std::vector<uint32_t> members;  // symbols
  uint32_t line = 0;
};

// Drops a namespace prefix, since the parser is created without namespace processing: "pnml:place"
// and "place" both give place.
std::string_view LocalName(const char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Expat passes names and values alternately, ended by a null name. The first attribute whose local
// name matches wins, and null means absent. The characters belong to expat, so a value needed
// after the handler must be copied.
const char* Attribute(const char** attributes, std::string_view wanted) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (LocalName(attributes[i]) == wanted) return attributes[i + 1];
  }
  return nullptr;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// A natural number of 32 bits, blanks around it allowed; NotANumber else.
constexpr uint64_t NotANumber = std::numeric_limits<uint64_t>::max();
uint64_t Natural(std::string_view text) {
  text = Trimmed(text);
  // Ten digits are the most a 32-bit number needs and can't overflow the 64-bit value. A longer
  // text is refused even if only leading zeros make it long.
  if (text.empty() || text.size() > 10) return NotANumber;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return NotANumber;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value > std::numeric_limits<uint32_t>::max() ? NotANumber : value;
}

// Works in two phases. While Feed runs, the expat handlers collect pending nodes, arcs and
// aggregates linked by symbols, which are numbers standing for ids; Finish then lets Build resolve
// the symbols and fill the net. An object serves one document: call Feed until the last piece or a
// failure, then Finish once.
class Importer {
 public:
  explicit Importer(Net& net) : net_(net), parser_(XML_ParserCreate(nullptr)) {
    // The handlers are static functions and reach the object through this pointer, so the importer
    // must stay at its address; the deleted copy operations see to that.
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Importer::OnStart, &Importer::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Importer::OnText);
  }
  ~Importer() { XML_ParserFree(parser_); }
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // One piece of the document; false once the import has failed.
  bool Feed(const char* data, std::size_t size, bool last) {
    if (!result_.error.empty()) return false;
    if (XML_Parse(parser_, data, static_cast<int>(size), last ? 1 : 0) == XML_STATUS_ERROR) {
      // A handler that called Fail has stopped the parser, which makes XML_Parse report an error
      // as well. The handler's message is the precise one and must not be overwritten.
      if (result_.error.empty()) {
        Fail(static_cast<uint32_t>(XML_GetCurrentLineNumber(parser_)),
             std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
      }
      return false;
    }
    return true;
  }

  ImportResult Finish() {
    if (result_.error.empty() && !sawNet_) Fail(1, "no <net> element");
    if (result_.error.empty()) Build();
    result_.ok = result_.error.empty();
    // Build can fail halfway, with nodes already in the net, so the net, the map and the times are
    // emptied rather than handed back in part.
    if (!result_.ok) {
      net_.ClearNetAll();
      result_.map.clear();
      result_.times.clear();
    }
    // The result is moved out, which is why Finish can be called only once.
    return std::move(result_);
  }

 private:
  // --- failure

  void Fail(uint32_t line, const std::string& what) {
    // The first failure is the one reported; later ones may just follow from it. Fail does not
    // throw, so its callers have to return by themselves.
    if (!result_.error.empty()) return;
    result_.error = "line " + std::to_string(line) + ": " + what;
    XML_StopParser(parser_, XML_FALSE);
  }
  uint32_t Line() const { return static_cast<uint32_t>(XML_GetCurrentLineNumber(parser_)); }

  // --- symbols

  uint32_t Intern(std::string_view id) {
    // The next free index is offered with the id and used only if the id is new: the first id gets
    // 0, the second 1, and a repeated one keeps its number. symbols_ and names_ must grow together
    // so that the index fits both.
    auto [it, inserted] = ids_.try_emplace(std::string(id), static_cast<uint32_t>(symbols_.size()));
    if (inserted) {
      symbols_.emplace_back();
      names_.push_back(&it->first);
    }
    return it->second;
  }
  // For a mention of an id, which may still be undefined. Resolve reports it later if no
  // definition has followed.
  uint32_t Use(const char* id) {
    if (id == nullptr) return NoSymbol;
    const uint32_t s = Intern(id);
    if (symbols_[s].firstUseLine == 0) symbols_[s].firstUseLine = Line();
    return s;
  }
  const std::string& IdOf(uint32_t symbol) const { return *names_[symbol]; }

  // For the definition of an id. An entry made earlier by Use is filled in, so forward mentions
  // work. A second definition fails even for another kind, because places, transitions and
  // references share one id space.
  bool Define(const char* id, SymbolKind kind, uint32_t index, std::string_view element) {
    if (id == nullptr || *id == 0) {
      Fail(Line(), std::string(element) + " without an id");
      return false;
    }
    const uint32_t s = Intern(id);
    if (symbols_[s].kind != SymbolKind::Unknown) {
      Fail(Line(), std::string(element) + " '" + id + "': the id is used by line " +
                       std::to_string(symbols_[s].line) + " already");
      return false;
    }
    symbols_[s].kind = kind;
    symbols_[s].index = index;
    symbols_[s].line = Line();
    return true;
  }

  // --- handlers

  static void OnStart(void* data, const char* name, const char** attributes) {
    static_cast<Importer*>(data)->Start(LocalName(name), attributes);
  }
  static void OnEnd(void* data, const char* /*name*/) { static_cast<Importer*>(data)->End(); }
  static void OnText(void* data, const char* text, int length) {
    static_cast<Importer*>(data)->Text(std::string_view(text, static_cast<std::size_t>(length)));
  }

  Tag Parent() const { return stack_.empty() ? Tag::Other : stack_.back(); }
  Tag GrandParent() const { return stack_.size() < 2 ? Tag::Other : stack_[stack_.size() - 2]; }

  // Dispatches on the parent's tag. An accepted start either pushes one tag or raises ignored_ by
  // one, and End undoes exactly that; a branch that did neither would make End pop the parent's
  // tag.
  void Start(std::string_view element, const char** attributes) {
    if (!result_.error.empty()) return;
    // Inside a skipped element only the depth counts: a position element inside graphics takes the
    // counter through 1, 2, 1 and 0.
    if (ignored_ > 0) {
      ++ignored_;
      return;
    }
    const Tag parent = Parent();
    if (parent == Tag::ToolTirm) {
      // Must come before the Push, because ToolElement finds the owner with GrandParent while the
      // toolspecific element is on top of the stack.
      ToolElement(element, attributes);
      Push(Tag::Other);
      return;
    }
    // Accepted only as the root. Another root is skipped whole, and Finish then reports that there
    // is no net.
    if (element == "pnml" && stack_.empty()) return Push(Tag::Pnml);
    if (element == "net" && parent == Tag::Pnml) return StartNet(attributes);
    if (inNet_ && (parent == Tag::Net || parent == Tag::Page)) {
      return StartInPage(element, attributes);
    }
    if (IsNodeOrNet(parent) || parent == Tag::Arc) return StartInNode(element, attributes);
    if (element == "text" &&
        (parent == Tag::Name || parent == Tag::Marking || parent == Tag::Inscription)) {
      // text_ is shared by names, markings and inscriptions, so it starts afresh for each text
      // element.
      text_.clear();
      textCut_ = false;
      return Push(Tag::Text);
    }
    if (parent == Tag::Marking || parent == Tag::Inscription || parent == Tag::Name) {
      ++ignored_;  // structure, graphics: not part of a P/T net's value
      return;
    }
    ++ignored_;
  }

  static bool IsNodeOrNet(Tag tag) {
    return tag == Tag::Place || tag == Tag::Transition || tag == Tag::Net;
  }

  void Push(Tag tag) { stack_.push_back(tag); }

  void End() {
    if (ignored_ > 0) {
      --ignored_;
      return;
    }
    if (stack_.empty()) return;
    const Tag tag = stack_.back();
    // The tag is popped first so that EndText sees the owner of the text as Parent and the node
    // around it as GrandParent.
    stack_.pop_back();
    if (tag == Tag::Text) EndText();
    if (tag == Tag::Net) inNet_ = false;
    // The pointer goes into a vector that the next node may reallocate, so it must not outlive its
    // element. Until then it holds, because nodes nested in a node are ignored.
    if (tag == Tag::Place || tag == Tag::Transition) current_ = nullptr;
    if (tag == Tag::Arc) arc_ = nullptr;
  }

  void Text(std::string_view text) {
    // Expat may deliver one text in several pieces, so they are appended. Characters outside a
    // text element, such as indentation, are dropped.
    if (ignored_ > 0 || Parent() != Tag::Text) return;
    if (text_.size() + text.size() > TextLimit) {
      // Fills up to exactly the limit: with 4090 characters held and 10 arriving, 6 are taken. The
      // flag then makes EndText refuse the text as a number.
      text_.append(text.substr(0, TextLimit - std::min(TextLimit, text_.size())));
      textCut_ = true;
    } else {
      text_.append(text);
    }
  }

  // --- the net and its pages

  void StartNet(const char** attributes) {
    if (sawNet_) {
      ++ignored_;  // only the first net of a document is imported
      return;
    }
    sawNet_ = true;
    inNet_ = true;
    const char* type = Attribute(attributes, "type");
    const std::string_view t = type != nullptr ? type : "";
    // A substring is enough, so the standard's full type identifier matches. A missing type counts
    // as empty and is refused.
    if (t.find("ptnet") == std::string_view::npos) {
      return Fail(Line(), "net of type '" + std::string(t) +
                              "': only place/transition nets (ptnet) can be imported");
    }
    const char* id = Attribute(attributes, "id");
    netName_ = id != nullptr ? id : "";
    Push(Tag::Net);
  }

  void StartInPage(std::string_view element, const char** attributes) {
    // Pages may nest, and their nodes all go into the same lists, so the page structure is not
    // kept.
    if (element == "page") return Push(Tag::Page);
    if (element == "place") return StartNode(true, attributes);
    if (element == "transition") return StartNode(false, attributes);
    if (element == "arc") return StartArc(attributes);
    if (element == "referencePlace" || element == "referenceTransition") {
      return StartReference(element == "referencePlace", attributes);
    }
    if (element == "name" && Parent() == Tag::Net) return Push(Tag::Name);
    if (element == "toolspecific") return StartTool(attributes);
    if (element == "declaration" || element == "declarations") {
      return Fail(Line(),
                  "<" + std::string(element) + ">: coloured (symmetric) nets cannot be imported");
    }
    ++ignored_;
  }

  void StartNode(bool isPlace, const char** attributes) {
    std::vector<PendingNode>& nodes = isPlace ? places_ : transitions_;
    const std::string_view element = isPlace ? "place" : "transition";
    // Numbering may have to hand out position + 1 as the number, so 65535 nodes of a kind are the
    // most that fit.
    if (nodes.size() == 65535) {
      const char* id = Attribute(attributes, "id");
      return Fail(Line(), std::string(element) + " '" + (id != nullptr ? id : "") +
                              "': more than 65535 " + std::string(element) + "s");
    }
    const uint32_t index = static_cast<uint32_t>(nodes.size());
    // Records the position the node is about to take in its list, so this must come before the
    // push_back; nothing is added when the id is missing or already defined.
    if (!Define(Attribute(attributes, "id"), isPlace ? SymbolKind::Place : SymbolKind::Transition,
                index, element)) {
      return;
    }
    PendingNode node;
    node.symbol = Intern(Attribute(attributes, "id"));
    node.line = Line();
    nodes.push_back(std::move(node));
    current_ = &nodes.back();
    currentIsPlace_ = isPlace;
    Push(isPlace ? Tag::Place : Tag::Transition);
  }

  void StartArc(const char** attributes) {
    PendingArc arc;
    arc.line = Line();
    // The ends are only interned here; AddArcs checks that they exist and are of opposite kinds.
    arc.source = Use(Attribute(attributes, "source"));
    arc.target = Use(Attribute(attributes, "target"));
    const char* id = Attribute(attributes, "id");
    if (arc.source == NoSymbol || arc.target == NoSymbol) {
      return Fail(Line(), std::string("arc '") + (id != nullptr ? id : "") +
                              "': without its source or target");
    }
    arcs_.push_back(arc);
    arc_ = &arcs_.back();
    Push(Tag::Arc);
  }

  void StartReference(bool isPlace, const char** attributes) {
    const char* ref = Attribute(attributes, "ref");
    const std::string_view element = isPlace ? "referencePlace" : "referenceTransition";
    if (ref == nullptr) return Fail(Line(), std::string(element) + " without ref");
    const uint32_t target = Use(ref);
    if (!Define(Attribute(attributes, "id"),
                isPlace ? SymbolKind::ReferencePlace : SymbolKind::ReferenceTransition, target,
                element)) {
      return;
    }
    // The content of a reference is skipped, and the count also accounts for its end tag.
    ++ignored_;
  }

  void StartInNode(std::string_view element, const char** attributes) {
    const Tag parent = Parent();
    if (element == "name" && parent != Tag::Arc) return Push(Tag::Name);
    if (element == "initialMarking" && parent == Tag::Place) return Push(Tag::Marking);
    if (element == "inscription" && parent == Tag::Arc) return Push(Tag::Inscription);
    if (element == "toolspecific") return StartTool(attributes);
    if (element == "hlinitialMarking" || element == "hlinscription" || element == "type") {
      return Fail(Line(),
                  "<" + std::string(element) + ">: coloured (symmetric) nets cannot be imported");
    }
    ++ignored_;
  }

  void StartTool(const char** attributes) {
    const char* tool = Attribute(attributes, "tool");
    if (tool != nullptr && std::strcmp(tool, ToolName) == 0) return Push(Tag::ToolTirm);
    ++ignored_;
  }

  void EndText() {
    const Tag owner = Parent();  // Name, Marking or Inscription
    const Tag node = GrandParent();
    if (owner == Tag::Name) {
      if (node == Tag::Net) netNameText_ = text_;
      if ((node == Tag::Place || node == Tag::Transition) && current_ != nullptr) {
        current_->name = text_;
        current_->hasName = true;
      }
      return;
    }
    // A cut text is refused outright: its first 4096 characters could be a number followed by
    // blanks, with more digits lost behind them.
    const uint64_t value = textCut_ ? NotANumber : Natural(text_);
    if (owner == Tag::Marking && current_ != nullptr) {
      if (value == NotANumber) {
        return Fail(Line(), "place '" + IdOf(current_->symbol) + "': initial marking '" +
                                std::string(Trimmed(text_.substr(0, 40))) +
                                "' is not a number from 0 to 4294967295");
      }
      current_->marking = static_cast<uint32_t>(value);
    }
    if (owner == Tag::Inscription && arc_ != nullptr) {
      // Unlike a marking, a weight of 0 is refused. An inscription with an empty text fails too,
      // while one without a text element leaves the weight at 1.
      if (value == NotANumber || value == 0) {
        return Fail(Line(), "arc: weight '" + std::string(Trimmed(text_.substr(0, 40))) +
                                "' is not a number from 1 to 4294967295");
      }
      arc_->weight = static_cast<uint32_t>(value);
    }
  }

  // --- this program's own data

  // The attribute's number; fallback when it is missing, and a failure when
  // it is no number.
  uint32_t NumberAttribute(const char** attributes, std::string_view name, std::string_view element,
                           uint32_t fallback) {
    const char* text = Attribute(attributes, name);
    if (text == nullptr) return fallback;
    const uint64_t value = Natural(text);
    if (value == NotANumber) {
      Fail(Line(), std::string(element) + ": " + std::string(name) + " '" + text +
                       "' is not a number from 0 to 4294967295");
      return fallback;
    }
    return static_cast<uint32_t>(value);
  }

  // Runs for each direct child of this program's toolspecific element, and finds the element it
  // describes two levels up. Unknown children, or known ones under the wrong owner, are passed
  // over without a failure.
  void ToolElement(std::string_view element, const char** attributes) {
    const Tag owner = GrandParent();
    if (owner == Tag::Net && element == "net") {
      netNumber_ = NumberAttribute(attributes, "number", "net", 0);
      if (const char* name = Attribute(attributes, "name")) netExactName_ = DecodeName(name);
      return;
    }
    if (owner == Tag::Net && element == "aggregate") return ToolAggregate(attributes);
    if ((owner == Tag::Place || owner == Tag::Transition) && current_ != nullptr) {
      ToolNode(element, attributes);
    }
    if (owner == Tag::Arc && arc_ != nullptr && element == "time") ToolArcTime(attributes);
  }

  void ToolNode(std::string_view element, const char** attributes) {
    if (element == "node") {
      if (Attribute(attributes, "number") != nullptr) {
        const uint32_t n = NumberAttribute(attributes, "number", "node", 0);
        // Numbering indexes a table of 65536 entries with this number, so one that is too large
        // must not be stored.
        if (!Net::ValidNumber(n)) {
          return Fail(Line(), "node number " + std::to_string(n) + " is above 65535");
        }
        current_->number = n;
      }
      if (const char* name = Attribute(attributes, "name")) current_->exactName = DecodeName(name);
      current_->icp = NumberAttribute(attributes, "icp", "node", 0);
      current_->priority = NumberAttribute(attributes, "priority", "node", 0);
      const char* greedy = Attribute(attributes, "greedy");
      // Only the exact word true sets the flag; a missing attribute or another spelling means
      // false.
      current_->greedy = greedy != nullptr && std::strcmp(greedy, "true") == 0;
      const char* conjunction = Attribute(attributes, "conjunction");
      current_->conjunction = conjunction != nullptr && std::strcmp(conjunction, "true") == 0;
      return;
    }
    if (element == "condition" && !currentIsPlace_) {
      const uint32_t place = Use(Attribute(attributes, "place"));
      const uint32_t count = NumberAttribute(attributes, "weight", "condition", 1);
      if (place == NoSymbol) return Fail(Line(), "condition without its place");
      current_->conditions.emplace_back(place, count);
      return;
    }
    if (element == "signal" && !currentIsPlace_) {
      const uint32_t source = Use(Attribute(attributes, "source"));
      if (source == NoSymbol) return Fail(Line(), "signal without its source");
      current_->signals.push_back(source);
    }
  }

  // A missing eft means 0, and a missing lft or "oo" means no upper bound. An eft of 3 with an lft
  // of 2 fails, while equal values pass.
  void ToolArcTime(const char** attributes) {
    arc_->timed = true;
    arc_->eft = NumberAttribute(attributes, "eft", "time", 0);
    const char* lft = Attribute(attributes, "lft");
    arc_->lft = lft == nullptr || std::strcmp(lft, "oo") == 0
                    ? Infinite32
                    : NumberAttribute(attributes, "lft", "time", Infinite32);
    if (arc_->lft < arc_->eft) {
      Fail(Line(),
           "time: lft " + std::to_string(arc_->lft) + " is below eft " + std::to_string(arc_->eft));
    }
  }

  void ToolAggregate(const char** attributes) {
    PendingAggregate a;
    a.line = Line();
    const char* kind = Attribute(attributes, "kind");
    a.isPlace = kind == nullptr || std::strcmp(kind, "transition") != 0;
    a.number = NumberAttribute(attributes, "number", "aggregate", 0);
    if (const char* name = Attribute(attributes, "name")) a.name = DecodeName(name);
    const char* members = Attribute(attributes, "members");
    std::string_view rest = members != nullptr ? members : "";
    // Trimming before each step skips runs of blanks and makes the rest begin with an id, so end
    // is above 0 and the loop comes to its end. "p1 p2" gives the symbols of p1 and p2, which may
    // be defined further on.
    while (!(rest = Trimmed(rest)).empty()) {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      a.members.push_back(Use(std::string(rest.substr(0, end)).c_str()));
      rest.remove_prefix(end);
    }
    aggregates_.push_back(std::move(a));
    result_.coloured = true;
  }

  // --- building the net

  // The node a symbol stands for, following references; nullopt with a
  // failure when there is none.
  std::optional<std::pair<bool, uint32_t>> Resolve(uint32_t symbol, uint32_t line) {
    // A chain without a circle meets each symbol at most once, so running out of hops proves a
    // circle, as when a refers to b and b to a.
    for (std::size_t hops = 0; hops <= symbols_.size(); ++hops) {
      const Symbol& s = symbols_[symbol];
      switch (s.kind) {
        case SymbolKind::Place:
          return std::make_pair(true, s.index);
        case SymbolKind::Transition:
          return std::make_pair(false, s.index);
        case SymbolKind::ReferencePlace:
        case SymbolKind::ReferenceTransition:
          symbol = s.index;
          continue;
        case SymbolKind::Unknown:
          Fail(line, "no place or transition has the id '" + IdOf(symbol) + "'");
          return std::nullopt;
      }
    }
    Fail(line, "the references of '" + IdOf(symbol) + "' go round in a circle");
    return std::nullopt;
  }

  // Covers references that no arc uses. Only the kind of the final node is compared; a chain that
  // passes through a reference of the other kind fails when that one is checked itself.
  void CheckReferences() {
    for (uint32_t s = 0; s < symbols_.size() && result_.error.empty(); ++s) {
      const SymbolKind kind = symbols_[s].kind;
      if (kind != SymbolKind::ReferencePlace && kind != SymbolKind::ReferenceTransition) continue;
      const auto node = Resolve(s, symbols_[s].line);
      if (node && node->first != (kind == SymbolKind::ReferencePlace)) {
        Fail(symbols_[s].line, "reference '" + IdOf(s) + "' leads to a node of the other kind");
      }
    }
  }

  // Numbers from this program's own data when every node of the kind has a
  // distinct one, otherwise 1, 2, ... in document order.
  static std::vector<NodeNumber> Numbering(const std::vector<PendingNode>& nodes) {
    std::vector<NodeNumber> numbers(nodes.size());
    std::vector<bool> taken(65536, false);
    bool own = true;
    // It is all or nothing: the numbers 4, 7, 4 break off at the repeated 4, and the loop below
    // overwrites what was filled in with 1, 2, 3. Mixing the two sources could produce duplicates.
    for (std::size_t i = 0; i < nodes.size() && own; ++i) {
      own = nodes[i].number.has_value() && !taken[*nodes[i].number];
      if (own) {
        taken[*nodes[i].number] = true;
        numbers[i] = static_cast<NodeNumber>(*nodes[i].number);
      }
    }
    if (!own) {
      for (std::size_t i = 0; i < nodes.size(); ++i) numbers[i] = static_cast<NodeNumber>(i + 1);
    }
    return numbers;
  }

  // Places and transitions are numbered and named separately. created must grow in step with
  // nodes, since NodeOf looks nodes up by the position stored in the symbols.
  void CreateNodes(bool isPlace) {
    std::vector<PendingNode>& nodes = isPlace ? places_ : transitions_;
    std::vector<Node*>& created = isPlace ? placeNodes_ : transitionNodes_;
    const std::vector<NodeNumber> numbers = Numbering(nodes);
    UniqueNames names;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      PendingNode& p = nodes[i];
      Node* node = net_.NewNode(numbers[i], isPlace);
      // An exact name wins. Otherwise the name text is used, or the id when the text is missing or
      // blank, and goes through UniqueNames.
      node->name =
          p.exactName ? *p.exactName
                      : names.Take(p.hasName && !Trimmed(p.name).empty() ? p.name : IdOf(p.symbol));
      node->marking = p.marking;
      node->icp = p.icp;
      node->priority = p.priority;
      node->conjunction = p.conjunction;
      node->greedy = p.greedy;
      created.push_back(node);
      result_.map.push_back(MapEntry{isPlace, numbers[i], IdOf(p.symbol)});
    }
  }

  // Turns a symbol into its created node, so it works only after CreateNodes has run for the
  // wanted kind. Null means that Fail has been called.
  Node* NodeOf(uint32_t symbol, uint32_t line, bool wantPlace, std::string_view what) {
    const auto node = Resolve(symbol, line);
    if (!node) return nullptr;
    if (node->first != wantPlace) {
      Fail(line, std::string(what) + " '" + IdOf(symbol) + "' is no " +
                     (wantPlace ? "place" : "transition"));
      return nullptr;
    }
    return (wantPlace ? placeNodes_ : transitionNodes_)[node->second];
  }

  void AddArcs() {
    for (const PendingArc& arc : arcs_) {
      const auto source = Resolve(arc.source, arc.line);
      if (!source) return;
      Node* from = NodeOf(arc.source, arc.line, source->first, "source");
      // The target has to be of the other kind than the source, so an arc from place to place or
      // from transition to transition fails here.
      Node* to = NodeOf(arc.target, arc.line, !source->first, "arc target");
      if (from == nullptr || to == nullptr) return;
      // Parallel arcs add up; their sum must stay within the range.
      const uint64_t sum = uint64_t{net_.ArcWeight(from, to)} + arc.weight;
      // In 64 bits 4294967295 + 1 gives 4294967296 and is caught; in 32 bits it would wrap to 0.
      if (sum > std::numeric_limits<uint32_t>::max()) {
        return Fail(arc.line, "arc: the weights from '" + IdOf(arc.source) + "' to '" +
                                  IdOf(arc.target) + "' add up to more than 4294967295");
      }
      net_.SetArc(from, to, static_cast<uint32_t>(sum));
      // An interval on an arc into a place is dropped. The entry uses the final node numbers, not
      // the ids of the document.
      if (arc.timed && from->isPlace) {
        result_.times.push_back(ArcTimeEntry{from->number, to->number, arc.eft, arc.lft});
      }
    }
  }

  // Needs all nodes to exist, because a signal may come from a transition that stands later in the
  // document.
  void AddOwnData() {
    for (std::size_t i = 0; i < transitions_.size() && result_.error.empty(); ++i) {
      const PendingNode& p = transitions_[i];
      Node* t = transitionNodes_[i];
      for (const auto& [place, count] : p.conditions) {
        Node* node = NodeOf(place, p.line, true, "condition place");
        if (node == nullptr) return;
        BagAdd(t->conditions, node, count);
      }
      for (uint32_t source : p.signals) {
        Node* node = NodeOf(source, p.line, false, "signal source");
        if (node == nullptr) return;
        ListInsert(node, t->signals);
      }
    }
    for (const PendingAggregate& a : aggregates_) {
      auto aggregate = Net::NewAggregate(a.number, static_cast<uint32_t>(a.members.size()));
      aggregate->name = a.name;
      for (std::size_t m = 0; m < a.members.size(); ++m) {
        Node* node = NodeOf(a.members[m], a.line, a.isPlace, "aggregate member");
        if (node == nullptr) return;
        aggregate->members[m] = node;
      }
      Aggregate* inserted = net_.InsertAggregate(a.isPlace, std::move(aggregate));
      // The link back is set after the insertion and uses the pointer the net returned, since the
      // local one has been moved from.
      for (Node* member : inserted->members) member->aggregate = inserted;
    }
  }

  // References are checked before anything is created. Nodes then come before arcs and this
  // program's own data, because those steps look up created nodes.
  void Build() {
    CheckReferences();
    if (!result_.error.empty()) return;
    // The exact name wins, then the name text unless it is blank, then the net's id.
    net_.name = netExactName_ ? *netExactName_
                              : CleanName(Trimmed(netNameText_).empty() ? netName_ : netNameText_);
    net_.number = netNumber_;
    CreateNodes(true);
    CreateNodes(false);
    AddArcs();
    if (result_.error.empty()) AddOwnData();
  }

  Net& net_;
  XML_Parser parser_;
  ImportResult result_;
  // The open elements that matter, innermost last; ignored ones are only counted.
  std::vector<Tag> stack_;
  uint32_t ignored_ = 0;  // depth inside an element whose content is ignored
  bool sawNet_ = false;
  bool inNet_ = false;
  std::string text_;
  bool textCut_ = false;

  std::string netName_;
  std::string netNameText_;
  std::optional<Name> netExactName_;
  uint32_t netNumber_ = 0;

  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<const std::string*> names_;  // symbol -> id (keys of ids_ stay put)
  std::vector<Symbol> symbols_;
  std::vector<PendingNode> places_;
  std::vector<PendingNode> transitions_;
  std::vector<PendingArc> arcs_;
  std::vector<PendingAggregate> aggregates_;
  // Points into places_ or transitions_ while such an element is open, and is null otherwise.
  PendingNode* current_ = nullptr;
  bool currentIsPlace_ = true;
  PendingArc* arc_ = nullptr;
  // Runs parallel to places_, as transitionNodes_ does to transitions_.
  std::vector<Node*> placeNodes_;
  std::vector<Node*> transitionNodes_;
};

}  // namespace

ImportResult ImportPnml(std::FILE* file, Net& net) {
  Importer importer(net);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    // A short read marks the last piece. If the size is an exact multiple of the buffer, one more
    // read returns 0 bytes, and expat is still told that the document has ended, which it needs to
    // detect unclosed elements.
    const bool last = n < buffer.size();
    if (!importer.Feed(buffer.data(), n, last) || last) break;
  }
  return importer.Finish();
}

ImportResult ImportPnmlText(const std::string& text, Net& net) {
  Importer importer(net);
  // The return value can be ignored, because a failure is kept in the importer and Finish reports
  // it.
  importer.Feed(text.data(), text.size(), true);
  return importer.Finish();
}

// Lists places before transitions and each kind by number, one entry a line, such as "place 1 p1".
// Pointers are sorted, so the entries aren't copied and the map keeps its own order.
std::string MapText(const std::vector<MapEntry>& map) {
  std::vector<const MapEntry*> sorted;
  for (const MapEntry& e : map) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const MapEntry* a, const MapEntry* b) {
    if (a->isPlace != b->isPlace) return a->isPlace;
    return a->number < b->number;
  });
  std::string text;
  for (const MapEntry* e : sorted) {
    text += e->isPlace ? "place " : "transition ";
    text += std::to_string(e->number);
    text += ' ';
    text += e->id;
    text += '\n';
  }
  return text;
}

}  // namespace tirm::pnml
