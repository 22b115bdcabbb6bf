// The incidence matrix and the complete table wrapped at a short line
// length; the layouts are worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StructuralSupport.h"
#include "analysis/Invariants.h"

namespace tirm {
namespace {

// p1 -> t1 -> p2 and four places without arcs.
void SixPlaces(test::NetFixture& f) {
  Node* t = f.T(1);
  f.Arc(f.P(1), t);
  f.Arc(t, f.P(2));
  for (NodeNumber p = 3; p <= 6; ++p) f.P(p);
}

TEST(InvariantOutput, WrappedAtTheLineLength) {
  test::NetFixture f;
  SixPlaces(f);
  f.session.dlg.SetLineLength(20);
  InvariantSet set;
  set.ofPlaces = true;
  for (Node* p : f.net().Places()) set.nodes.push_back(p);
  std::vector<Node*> rowNodes;
  std::vector<uint32_t> columnNodes;
  SparseMatrix matrix = IncidenceMatrix(f.net(), true, set.nodes, rowNodes, columnNodes);
  WriteIncidenceMatrix(f.session, set, matrix, rowNodes, columnNodes);
  EXPECT_EQ(f.Written(),
            "Input matrix (transposed incidence matrix):\n"
            "\n"
            "           1  2  3\n"
            "           4  5  6\n"
            "~~~~~~~~~~~~~~~~~~~~\n"
            "   1 |    -1  1  0\n"
            "     |     0  0  0\n"
            "\n");
  BasisFromMatrix(set, std::move(matrix), columnNodes);
  ASSERT_EQ(set.invariants.size(), 5u);
  WriteInvariants(f.session, set, 'T');
  std::string expected =
      "\n"
      "Nr. |  1  2  3  4  5\n"
      "    |  6\n"
      "~~~~~~~~~~~~~~~~~~\n"
      "   1|  1  1  0  0  0\n"
      "    |  0 +\n";
  const char* rows[] = {"  0  0  1  0  0\n    |  0 +\n", "  0  0  0  1  0\n    |  0 +\n",
                        "  0  0  0  0  1\n    |  0 +\n", "  0  0  0  0  0\n    |  1 +\n"};
  for (int k = 0; k < 4; ++k) expected += "   " + std::to_string(k + 2) + "|" + rows[k];
  EXPECT_EQ(f.Written(), expected + "\n");
}

TEST(InvariantOutput, EntryListsWithNamesAndNegativeEntries) {
  test::NetFixture f;
  // t1: p1 -> p2 + p3: the invariants (1, 1, 0) and (1, 0, 1).
  Node* t = f.T(1);
  f.Arc(f.P(1), t);
  f.Arc(t, f.P(2));
  f.Arc(t, f.P(3));
  f.net().FindNode(2, true)->name = MakeName("busy");
  const InvariantSet set = ComputeInvariants(f.net(), true);
  WriteInvariants(f.session, set, '#');
  EXPECT_EQ(f.Written(),
            "   1:  1: 1\n       2.busy: 1\n     \n"
            "   2:  1: 1\n       3: 1\n     \n");
}

// Q answers "Reset options" and the matrix file no; the first look for a key
// during the elimination finds Q.
TEST(InvariantOutput, AnInterruptStopsTheBasis) {
  test::InterruptingConsole console;
  Session session(console, ".");
  session.dlg.EnableTerminal(true);
  Node* t = session.net.NewNode(1, false);
  session.net.SetArc(session.net.NewNode(1, true), t, 1);
  InvariantsMenu(session);
  const std::string& shown = console.Output();
  EXPECT_NE(shown.find("computation aborted\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Write the place-invariants"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tirm
