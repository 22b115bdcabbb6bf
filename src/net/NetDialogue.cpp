// The net operations that use the dialogue: reading a bag, writing node
// sets with names, the signal closure with its message.

#include <string_view>

#include "net/Net.h"

namespace tirm {

// A net without transitions has an empty table: no failure.
std::optional<SignalTable> Net::SignalClosure(Dialogue& dlg) const {
  try {
    return ComputeSignalClosure();
  } catch (const std::bad_alloc&) {
    dlg.TermText("No space for signals", true);
    return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// BagRead

namespace {

void BagError(Dialogue& dlg) {
  dlg.TermText(" Bag error!", true);
}

// Skips up to the next blank; false when the input has ended.
bool SkipToBlank(Dialogue& dlg) {
  for (;;) {
    const char c = dlg.ReadChar();
    if (c == ' ') return true;
    if (c == 0) return false;
  }
}

}  // namespace

void BagRead(Dialogue& dlg, const Net& net, Bag& bag, bool ofPlaces) {
  BagRelease(bag);
  for (;;) {
    const Dialogue::Number entry = dlg.ReadNumber();
    if (!entry.ok || entry.terminator != ':') {
      if (entry.terminator == ';' || entry.terminator == 0) return;
      BagError(dlg);
      continue;
    }
    Node* node = net.FindNode(entry.value, ofPlaces);
    if (node == nullptr) {
      BagError(dlg);
      if (!SkipToBlank(dlg)) return;
      continue;
    }
    const Dialogue::Number count = dlg.ReadNumber();
    if (count.ok && count.terminator == ' ') {
      BagAdd(bag, node, count.value);
    } else {
      BagError(dlg);
      if (count.terminator == 0) return;
    }
  }
}

// ---------------------------------------------------------------------------
// NodeSetWriteNodes

namespace {

// Tracks the output column of a node list and wraps its lines.
class NodeLineWriter {
 public:
  explicit NodeLineWriter(Dialogue& dlg) : dlg_(dlg) {}

  uint32_t Column() const { return column_; }
  void WrapIf(bool wrap) {
    if (!wrap) return;
    dlg_.OutLn();
    dlg_.OutText("     ");
    column_ = 5;
  }
  void Number(uint32_t value, uint32_t width) {
    dlg_.OutNumber(value, width);
    column_ += width + 1;
  }
  // The member position: written in its own width, counted as a number.
  void Position(uint32_t value, uint32_t width) {
    dlg_.OutChar(';');
    dlg_.OutNumberFit(value, 1);
    column_ += width + 1;
  }
  void Mark(char c) {
    dlg_.OutChar(c);
    ++column_;
  }
  // '.' and the name up to its first blank; nothing for a name that starts
  // with a blank.
  void ShortName(const Name& name) {
    if (name[0] == ' ') return;
    Mark('.');
    for (char c : name) {
      if (c == ' ') break;
      Mark(c);
    }
  }
  // '.' and all 16 characters of the name, trailing blanks included.
  void FullName(const Name& name) {
    Mark('.');
    for (char c : name) Mark(c);
  }

 private:
  Dialogue& dlg_;
  uint32_t column_ = 5;
};

// The label of the list; returns the number width.
uint32_t WriteNodeLabel(Dialogue& dlg, uint32_t widthCode, uint32_t label) {
  if (label == 0 && widthCode <= 1000) {
    dlg.OutText("     ");
    return widthCode;
  }
  if (widthCode == 2000) {
    dlg.OutChar('s');
    dlg.OutNumberFit(label, 1);
    dlg.OutText(" =");
    return 4;
  }
  dlg.OutNumberFit(label, 4);
  dlg.OutChar(':');
  return widthCode % 1000;
}

void WriteBlackNodes(NodeLineWriter& out, const Net& net, const NodeWriteOptions& how,
                     const NodeSet& set, uint32_t width, uint32_t lineLength) {
  for (uint32_t n : set) {
    const Node* node = net.FindNode(n, how.isPlace);
    if (node == nullptr) continue;
    const uint32_t column = out.Column();
    out.WrapIf((how.withNames && column + width + 18 > lineLength) ||
               column + width + 1 > lineLength);
    out.Number(node->number, width);
    if (how.withNames) out.ShortName(node->name);
    out.Mark(',');
  }
}

bool ColouredWrap(const NodeWriteOptions& how, uint32_t column, uint32_t width,
                  uint32_t lineLength) {
  const bool bothNames = how.withNames && how.withMemberNames;
  const bool oneName = how.withNames || how.withMemberNames;
  return (bothNames && column + 2 * width + 36 > lineLength) ||
         (oneName && column + 2 * width + 19 > lineLength) || column + 2 * (width + 1) > lineLength;
}

void WriteColouredNodes(NodeLineWriter& out, const Net& net, const NodeWriteOptions& how,
                        const NodeSet& set, uint32_t width, uint32_t lineLength) {
  for (const auto& aggregate : net.Coloured(how.isPlace)) {
    for (uint32_t i = 0; i < aggregate->MemberCount(); ++i) {
      const Node* member = aggregate->members[i];
      if (member == nullptr || !NodeSetHas(set, member->number)) continue;
      out.WrapIf(ColouredWrap(how, out.Column(), width, lineLength));
      out.Number(aggregate->number, width);
      if (how.withNames) out.FullName(aggregate->name);
      out.Position(i + 1, width);
      if (how.withMemberNames) out.FullName(member->name);
      out.Mark(',');
    }
  }
}

}  // namespace

void NodeSetWriteNodes(Dialogue& dlg, const Net& net, const NodeWriteOptions& how,
                       const NodeSet& set, uint32_t widthCode, uint32_t label) {
  dlg.OutLn();
  const uint32_t width = WriteNodeLabel(dlg, widthCode, label);
  if (set.Empty()) {
    dlg.OutText(" empty ");
    return;
  }
  NodeLineWriter out(dlg);
  if (how.coloured) {
    WriteColouredNodes(out, net, how, set, width, dlg.LineLength());
  } else {
    WriteBlackNodes(out, net, how, set, width, dlg.LineLength());
  }
}

void NodeSetWriteNodes(Dialogue& dlg, const Net& net, bool coloured, bool isPlace, bool withNames,
                       bool withMemberNames, const NodeSet& set, uint32_t widthCode,
                       uint32_t label) {
  NodeSetWriteNodes(dlg, net, NodeWriteOptions{coloured, isPlace, withNames, withMemberNames}, set,
                    widthCode, label);
}

}  // namespace tirm
