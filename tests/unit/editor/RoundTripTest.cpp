// Every edit leaves a net that the net file writer writes and the reader
// reads back to the same text; a refused edit leaves the net as it was.

#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/ChangeOperations.h"
#include "editor/Composition.h"
#include "editor/DeleteOperations.h"

namespace tirm::test {
namespace {

using Operation = void (*)(Editor&);

// Runs editor operations on scripted keys and compares whole nets as text. Edited reads the
// starting net, lets the operation use the keys and writes the result, while ReadAndWrite does the
// same without an edit. Edits require a text that differs from the start and survives another read
// and write; Refusals require the text that comes out with no edit at all. The token type of a
// case selects the starting net, the bench's mode and the extension of a second file.
struct EditCase {
  const char* name;
  char tokenType;
  Operation op;
  std::string_view keys;
  std::string_view second = {};  // b.pnt or b.cnt for a merge
};

std::string Text(const EditCase& c) {
  return c.tokenType == 'C' ? ColouredNet : DemoNet;
}

// The edited net's text, or "(keys ran out)".
std::string Edited(const EditCase& c) {
  EditorBench bench(std::string(c.keys), c.tokenType);
  // An ASSERT is not possible here, because it returns without a value and this function returns a
  // string. A failed read is therefore recorded and the run goes on.
  EXPECT_TRUE(bench.Read(Text(c)));
  // The file has to be there before the operation runs, because MergeNets asks for it by name. The
  // keys type only "b"; the extension depends on the token type.
  if (!c.second.empty()) bench.AddFile(c.tokenType == 'C' ? "b.cnt" : "b.pnt", c.second);
  Editor ed = bench.Ed();
  // An operation that asks for more keys than the case supplies ends here. The text returned then
  // is not that of a net, so a script that is too short fails the comparison instead of passing as
  // a refusal.
  try {
    c.op(ed);
  } catch (const EndOfInput&) {
    return "(keys ran out)";
  }
  return bench.Write();
}

std::string ReadAndWrite(std::string_view text, char tokenType) {
  NetFileBench bench("", tokenType);
  EXPECT_TRUE(bench.Read(text));
  return bench.Write();
}

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, WrittenNetReadsBackIdentically) {
  const EditCase& c = GetParam();
  const std::string edited = Edited(c);
  // Without this check an operation that did nothing would pass, since an unedited net reads back
  // identically too.
  EXPECT_NE(edited, Text(c)) << "the edit changed nothing";
  EXPECT_EQ(ReadAndWrite(edited, c.tokenType), edited);
}

// A case holds a single function, so two operations are joined here. They share one key script,
// and the second goes on where the first stopped reading.
void SignalsThenGreedy(Editor& ed) {
  ChangeSignals(ed);
  ChangeGreediness(ed);
}
// One call of ChangeNumbers handles one choice, so a script such as "S5\nR" needs two calls.
void SpanThenRenumber(Editor& ed) {
  ChangeNumbers(ed);
  ChangeNumbers(ed);
}

// Lambdas without captures convert to the plain function pointer of a case, which is how
// ChangeValues gets its second argument. The case name becomes part of the test name, so it must
// be unique and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Editor, Edits,
    ::testing::Values(
        EditCase{"arc", 'B', ChangeArc, "4\n4\n3\nY"},
        EditCase{"arcRemoved", 'B', ChangeArc, "3\n3\n0\nY"},
        EditCase{"conditions", 'B', ChangeConditions, "1\nY4\nY2\n\nQ"},
        EditCase{"conditionOfZero", 'B', ChangeConditions, "2\nY3\n0\nQ"},
        EditCase{"signalAdded", 'B', ChangeSignals, "4\nNY1\nQ"},
        EditCase{"signalRemoved", 'B', ChangeSignals, "3\nY1\nQN"},
        EditCase{"handling", 'B', ChangeSignalHandling, "3\nY"},
        EditCase{"greedy", 'B', ChangeGreediness, "2\nY1\nYQ"},
        EditCase{"greedyAfterConjunction", 'B', SignalsThenGreedy, "3\nY1\n2\nN3\nYQ"},
        EditCase{"marking", 'B', [](Editor& e) { ChangeValues(e, ValueKind::TokenLoad); },
                 "!2\n5\nQN"},
        EditCase{"priority", 'B', [](Editor& e) { ChangeValues(e, ValueKind::Priority); },
                 "!1\n7\nQN"},
        EditCase{"initialTimes", 'B', [](Editor& e) { ChangeValues(e, ValueKind::InitialTime); },
                 "!1\n4\n2\nQN"},
        EditCase{"netNumber", 'B', ChangeNumbers, "N12\n"},
        EditCase{"placeNumber", 'B', ChangeNumbers, "P2\n9\nY"},
        EditCase{"spanAndRenumbering", 'B', SpanThenRenumber, "S5\nR"},
        EditCase{"netName", 'B', ChangeNames, "Nn#w\n"},
        EditCase{"placeName", 'B', ChangeNames, "P1\nab#c\n"},
        EditCase{"placeDeleted", 'B', DeleteNodeDialogue, "Y4\n"},
        EditCase{"transitionDeleted", 'B', DeleteNodeDialogue, "N3\n"},
        EditCase{"forcedReduced", 'B', ReduceForcedTransitions, ""},
        EditCase{"placesMerged", 'B', MergeNodes, "Y3\n1\n"},
        EditCase{"transitionsMerged", 'B', MergeNodes, "N4\n3\n"},
        EditCase{"signallingTransitionsMerged", 'B', MergeNodes, "N3\n1\n"},
        EditCase{"placeDoubled", 'B', DoubleNode, "P1\n9\nQ"},
        EditCase{"transitionDoubled", 'B', DoubleNode, "T3\n9\nQ"},
        EditCase{"netsMerged", 'B', MergeNets, "b\nN",
                 "P   M   PRE,POST  NET 2:b\r\n  1 3    , 5 \r\n@\r\n@\r\n    5: t5 2 & ; 3 "
                 "4;\r\n@\r\n"},
        EditCase{"colourDeleted", 'C', DeleteColours, "Y1\nYN"},
        EditCase{"colouredNodeDeleted", 'C', DeleteNodeDialogue, "Y2\n"},
        EditCase{"colourArcsDeleted", 'C', DeleteNodeArcs, "NN1\n"},
        EditCase{"colouredNodesMerged", 'C', MergeNodes, "Y2\n1\n"},
        EditCase{"colouredNodeDoubled", 'C', DoubleNode, "P1\n5\nQ"},
        EditCase{"colouredRenumbering", 'C', ChangeNumbers, "A3\n"},
        EditCase{"colouredSpans", 'C', SpanThenRenumber, "A4\nS2\n"},
        EditCase{"colourName", 'C', ChangeNames, "C1\n2\nzz\n"},
        EditCase{"colouredUnion", 'C', MergeNets, "Yb\n", ColouredNet}),
    [](const auto& info) { return std::string(info.param.name); });

// --- refused edits

class Refusals : public ::testing::TestWithParam<EditCase> {};

// The expected side goes through the reader and writer as well, so the test does not depend on the
// starting text being laid out exactly as the writer does it.
TEST_P(Refusals, LeaveTheNetUnchanged) {
  const EditCase& c = GetParam();
  EXPECT_EQ(Edited(c), ReadAndWrite(Text(c), c.tokenType));
}

const std::string_view Disjunctive =
    "P   M   PRE,POST  NET 2:b\r\n@\r\n@\r\n"
    "    3: t3 0 v  ; 1 2;\r\n@\r\n";

// The numeric cases probe the limits: 0 and 65536 lie just outside the node numbers accepted, and
// 70000 is too heavy for an arc. Most scripts end with the keys that leave the dialogue after the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Editor, Refusals,
    ::testing::Values(EditCase{"selfMerge", 'B', MergeNodes, "Y1\n1\n"},
                      EditCase{"mergeOfSignalCompositions", 'B', MergeNets, "b\nN", Disjunctive},
                      EditCase{"mergeWithAWrongFile", 'B', MergeNets, "b\n", "X is no net\r\n"},
                      EditCase{"mergeWithNothingTyped", 'B', MergeNets, "!Q\nN"},
                      EditCase{"usedNumber", 'B', ChangeNumbers, "P2\n3\nY"},
                      EditCase{"numberZero", 'B', ChangeNumbers, "T2\n0\nY"},
                      EditCase{"numberAbove65535", 'B', ChangeNumbers, "T2\n65536\nY"},
                      EditCase{"spanTooLarge", 'B', ChangeNumbers, "A65535\n"},
                      EditCase{"heavyArc", 'B', ChangeArc, "1\n1\n70000\nQ"},
                      EditCase{"unknownNodes", 'B', ChangeArc, "8\n9\nQ"},
                      EditCase{"doubledOnAUsedNumber", 'B', DoubleNode, "P1\n2\nQ"},
                      EditCase{"decompositionDeclined", 'B', Decompose, "N"},
                      EditCase{"colourSelfMerge", 'C', MergeNodes, "Y1\n1\n"},
                      EditCase{"colourDeletionQuit", 'C', DeleteColours, "Y1\nNQ"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tirm::test
