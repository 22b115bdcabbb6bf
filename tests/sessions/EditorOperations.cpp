// The editor's change, delete and composition operations and its structural
// checks in whole sessions: the report lines and the net files written.
#include <gtest/gtest.h>

#include "EditorFixtures.h"
#include "SessionHarness.h"

namespace tirm::test {
namespace {

// Drives the editor's operations by typed keys and checks the report lines and net files they
// leave. A test hands its nets and keys to Edit, or runs the harness itself; EditorPart then cuts
// the editor's lines out of the session report, and Report builds the expected text around the
// lines of the operation. Many tests also write the net to d.pnt with OFNd, because the closing
// keys below forget the net: Q quits, Y forgets it, N saves no commands.
constexpr std::string_view QuitWithNet = "QYN";

// Runs the editor on the net of a.pnt (and the other files) with the keys
// typed after the net was read; then the editor is left and the program quit.
SessionHarness Edit(std::string_view keys, const SessionHarness::Files& files) {
  SessionHarness h(files);
  // The keys of a test must end at the editor's main menu, because the first Q added here leaves
  // the editor. With "DI" the whole input is EIFa, Enter, DIQQYN; a key too few or too many shifts
  // the meaning of all that follow.
  h.Run("EIFa\n" + std::string(keys) + "Q" + std::string(QuitWithNet));
  return h;
}

// The fixed frame of a session that reads a.pnt. Tests compare the result for equality with
// EditorPart, so an additional or missing line fails as well as a wrong one. A session that reads
// another file, such as a.cnt, has to spell out its lines itself.
std::string Report(std::initializer_list<std::string_view> lines) {
  std::string text = Lines({"Editor", "New Net read from a.pnt"});
  text += Lines(lines);
  return text + Lines({"End of net editor"});
}

// t2 is signalled by t1 alone, t3 is conjunctive on t1 and on itself, t4 is signalled by t3. As t3
// would need its own signal before it can fire, it is dead, and t4 with it; t2 can only go
// together with t1.
const std::string ForcedNet = Lines({
    "P   M   PRE,POST  NET 3:forced          ",
    "  1 1    , 1 ",
    "  2 0    2 ",
    "  3 0    , 4 ",
    "@",
    "pl-nr. name             icp",
    "    1: p1                 0",
    "    2: p2                 0",
    "    3: p3                 0",
    "@",
    "tr-nr. name             pri md conditions; signals;",
    "    1: t1                 0 v  ;;",
    "    2: t2                 0 v  ; 1;",
    "    3: t3                 0 &  ; 1 3;",
    "    4: t4                 0 v  ; 3;",
    "@",
});

// After the marking entry CT the "!" selects the terminal; place 2 gets 5 tokens, Q ends the input
// and N declines to save it to a file.
TEST(EditorOperations, MarkingTypedAtTheTerminal) {
  const SessionHarness h = Edit("CT!2\n5\nQN", {{"a.pnt", DemoNet}});
  // The report shows the whole marking, not just the change: p2 goes from 0 to 5, while p1, p3 and
  // p4 keep 1, 0 and 2.
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")), Report({"Change Marking: ", "", "", "New marking ",
                                                       " PL:  1  2  3  4", "TOK:  1  5  0  2"}));
}

// The change menu's P does nothing without its option, so the test brings an options file along.
// The name p is typed without its extension and p.pri is read.
TEST(EditorOperations, PrioritiesReadFromAFile) {
  SessionHarness h(
      {{"a.pnt", DemoNet},
       {"OPTIONS.vrk",
        "    80          4294770690    0    1 :BNTFFFFTTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF"},
       {"p.pri", Lines({"  1:   3;", "  4:  12;", "@"})}});
  h.Run("EIFa\nCPp\nOFNd\nQ" + std::string(QuitWithNet));
  // p.pri names only transitions 1 and 4. Transitions it leaves out keep their priority, so t2
  // stays at 1 from the net file and t3 at 0.
  const std::string report = EditorPart(h.File("SESSION.vrk"));
  EXPECT_NE(report.find(Lines({"Change Priorities:", "", "", "New priorities ", " TR:  1  2  3  4",
                               "PRI:  3  1  0 12"})),
            std::string::npos)
      << report;
  // The two-digit priority uses up one of the blanks before it, so the columns after it stay in
  // place.
  EXPECT_NE(h.File("d.pnt").find("    4: t4                12 v  ; 3;\r\n"), std::string::npos);
}

TEST(EditorOperations, MarkingWrittenToAFileAndReadBack) {
  // typed and saved to c.mar; then read from c.mar into a net whose p2 was
  // changed to 9 tokens in between
  const SessionHarness h = Edit("CT!2\n5\nQYc\nCT!2\n9\nQNCTc\nOFNd\n", {{"a.pnt", DemoNet}});
  // The saved file has a line for each place, those with 0 tokens included, and closes with an "@"
  // that has no line end.
  EXPECT_EQ(h.File("c.mar"), Lines({"  1:   1;", "  2:   5;", "  3:   0;", "  4:   2;"}) + "@");
  // 5 and not 9 shows that the file replaced the later marking typed at the terminal.
  EXPECT_NE(h.File("d.pnt").find("  2 5    1 , 3 \r\n"), std::string::npos);
}

TEST(EditorOperations, GreedinessAndInitialTimesWithTheirOptions) {
  SessionHarness h(
      {{"a.pnt", DemoNet}, {"OPTIONS.vrk", OptionsFile({.greediness = true, .arcTimed = true})}});
  // t2 becomes greedy, t4 is forced; p1 gets the clock position 6, p2 has no token
  h.Run("EIFa\nCG2\nY4\nQCI!1\n6\n2\nQNOFNd\nQ" + std::string(QuitWithNet));
  // The new greediness adds no line of its own, so the heading of the initial times follows
  // directly. The times are listed for all places, with 0 for those that were not set.
  const std::string report = EditorPart(h.File("SESSION.vrk"));
  EXPECT_NE(report.find(Lines({"Change Greedyness of transitions:", "Change Initial times: ", "",
                               "", "New initial times ", " PL:  1  2  3  4", "ITI:  6  0  0  0"})),
            std::string::npos)
      << report;
  // In the net file a greedy transition has g instead of v in the md column, and the clock
  // position stands in the icp column of its place.
  const std::string written = h.File("d.pnt");
  EXPECT_NE(written.find("    2: t2                 1 g  ;;\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("    1: p1                 6\r\n"), std::string::npos);
  EXPECT_NE(h.Terminal().find("Transition is forced."), std::string::npos);
  EXPECT_NE(h.Terminal().find(" has no token: initime := 0"), std::string::npos);
}

// N sets the net number, A raises the places by 10, R renumbers them from 1 and S raises the
// transitions. p1 goes from 1 to 11 and back to 1, and the condition of t1 on p4 has to follow
// from 4 to 14 and back. Raising by 0 changes nothing but is still reported.
TEST(EditorOperations, NumbersRaisedAndRenumberedFromOne) {
  const SessionHarness h = Edit("CUN12\nCUA10\nCURCUS0\nOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Change Numbers: ", "New netnumber =    12",
                    "Change Numbers: ", "Place numbers raised by 10",
                    "Change Numbers: ", "Place renumbering:", " old.name             new",
                    "  11.p1                 1", "  12.p2                 2",
                    "  13.p3                 3", "  14.p4                 4",
                    "Change Numbers: ", "Transition numbers raised by 0", "Net written to d.pnt"}));
  // the places are back at their numbers with everything attached to them
  std::string expected = DemoNet;
  // Only the header may differ from the first net. The name field keeps its 16 characters, so the
  // longer number makes the line one character longer instead of eating a blank.
  expected.replace(expected.find("NET 7:"), 6, "NET 12:");
  EXPECT_EQ(h.File("d.pnt"), expected);
}

// N after a refused number leads back to the question for the node, which is why 2 is typed three
// times; Y then accepts 9.
TEST(EditorOperations, OneNodeRenumberedAndRefusals) {
  // 3 is taken, 0 is never free; 9 is free; the transition t3 follows its place
  const SessionHarness h = Edit("CUP2\n3\nN2\n0\nN2\n9\nYOFNd\n", {{"a.pnt", DemoNet}});
  // The refusals go to the terminal only, so the report has one heading and one line for the
  // number that was accepted.
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Change Numbers: ", "Place 2.p2              :  new node number = 9",
                    "Net written to d.pnt"}));
  const std::string written = h.File("d.pnt");
  // The row has the new number but still the token count and the arcs of p2.
  EXPECT_NE(written.find("  9 0    1 , 3 \r\n"), std::string::npos) << written;
  EXPECT_NE(h.Terminal().find("New nodenumber is not free"), std::string::npos);
}

// The character between x and y is replaced by an underscore, and the report pads the name to 16
// characters.
TEST(EditorOperations, NameWithABlankIsKeptWritable) {
  const SessionHarness h = Edit("CNP1\nx#y\nOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_EQ(
      EditorPart(h.File("SESSION.vrk")),
      Report({"Change Names:", "place 1  new name: x_y             ", "Net written to d.pnt"}));
}

// M gives the arc from p4 to t4 the multiplicity 3 and creates it, as there was none. C takes the
// condition on p4 from t1 and adds one on p2, where the empty line stands for 1. S keeps the
// signal from t3 (N), then adds: 4 is turned down, 1 is taken. H makes t4 conjunctive.
TEST(EditorOperations, ArcsConditionsSignalsAndTheirHandling) {
  const SessionHarness h = Edit(
      "CM4\n4\n3\nY"
      "CC1\nY4\nY2\n\nQ"
      "CS4\nNY4\n1\nQ"
      "CH4\nY"
      "OFNd\n",
      {{"a.pnt", DemoNet}});
  // Conditions and signals are reported as they are after the change: p2:1 without the old p4, and
  // t1 beside t3. The multiplicity and the signal handling leave only their headings.
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Change Multiplicities: ", "Change Condition arcs: ",
                    "Currently transition nr. 1 has the following preconditions:", "p2:1, ",
                    "Change Signals: ", "Currently transition nr. 4 receives signals from:",
                    "       1.t1,  3.t3,", "Change Signal Handling: ", "Net written to d.pnt"}));
  EXPECT_EQ(h.File("d.pnt"), Lines({
                                 "P   M   PRE,POST  NET 7:demo            ",
                                 "  1 1    3 , 1 2 ",
                                 "  2 0    1 , 3 ",
                                 "  3 0    2 , 3:2 ",
                                 "  4 2    , 4:3 ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    2: p2                 0",
                                 "    3: p3                 0",
                                 "    4: p4                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  2:1 ;;",
                                 "    2: t2                 1 v  ;;",
                                 "    3: t3                 0 &  ; 1 2;",
                                 "    4: t4                 0 &  ; 1 3;",
                                 "@",
                             }));
  // This answers the 4 typed as a signal of t4 to itself; the file above has just 1 and 3 there.
  EXPECT_NE(h.Terminal().find(" is useless"), std::string::npos);
}

// p3 had the arc 3:2 to t3. With 0 the arc vanishes instead of being written as 3:0, and the comma
// goes too, since no post-transition is left; the line end in the searched text proves that
// nothing follows the 2.
TEST(EditorOperations, ArcOfMultiplicityZeroIsRemoved) {
  const SessionHarness h = Edit("CM3\n3\n0\nYOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_NE(h.File("d.pnt").find("  3 0    2 \r\n"), std::string::npos) << h.File("d.pnt");
}

// Y after DN selects a place, N a transition. Deleting p4 also removes the condition 4:1 of t1;
// deleting t3 removes its arcs at p1, p2 and p3 and the signal it gave to t4.
TEST(EditorOperations, NodesDeletedWithWhatReferredToThem) {
  const SessionHarness h = Edit("DNY4\nDNN3\nOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Delete a node:", "Place   4.p4               deleted.", "Delete a node:",
                    "Transition   3.t3               deleted.", "Net written to d.pnt"}));
  // The remaining nodes keep their numbers, so t4 stays 4 although 3 is now unused.
  EXPECT_EQ(h.File("d.pnt"), Lines({
                                 "P   M   PRE,POST  NET 7:demo            ",
                                 "  1 1    , 1 2 ",
                                 "  2 0    1 ",
                                 "  3 0    2 ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    2: p2                 0",
                                 "    3: p3                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  ;;",
                                 "    2: t2                 1 v  ;;",
                                 "    4: t4                 0 v  ;;",
                                 "@",
                             }));
}

// p5 and t9 are the nodes of this net without any arc. The report names each deleted node, while
// the counts appear on the terminal.
TEST(EditorOperations, IsolatedNodesDeleted) {
  const SessionHarness h = Edit("DI", {{"a.pnt", TwoPartsNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Delete isolated nodes:", "Place 5.p5               deleted.",
                    "Transition 9.t9               deleted."}));
  EXPECT_NE(h.Terminal().find("1 isolated places deleted."), std::string::npos);
  EXPECT_NE(h.Terminal().find("1 isolated transitions deleted."), std::string::npos);
}

// The dead t3 and t4 go first, then t2 is merged into the transition that signals it. The total of
// 3 counts the dead ones too.
TEST(EditorOperations, ForcedTransitionsReduced) {
  const SessionHarness h = Edit("DROFNd\n", {{"a.pnt", ForcedNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Reduce forced transitions:", "Dead transition 3 deleted.",
                    "Dead transition 4 deleted.", "Transition 2 eliminated.",
                    "3 forced transitions eliminated.", "Net written to d.pnt"}));
  // t1 has taken over the arc of t2 to p2, so p2 now has 1 as pre-transition. p3 was connected to
  // t4 only and stays behind without arcs.
  EXPECT_EQ(h.File("d.pnt"), Lines({
                                 "P   M   PRE,POST  NET 3:forced          ",
                                 "  1 1    , 1 ",
                                 "  2 0    1 ",
                                 "  3 0    ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    2: p2                 0",
                                 "    3: p3                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  ;;",
                                 "@",
                             }));
}

// The merge comes first, so the doubling already sees its result. t2 took from p1 and put into p3;
// after the merge both arcs are at p1, and its copy t8 gets both.
TEST(EditorOperations, PlacesMergedAndATransitionDoubled) {
  const SessionHarness h = Edit("MOY3\n1\nMDT2\n8\nQOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Merge Place 3 with 1.", "Double a node: ",
                    "Transition 2 doubled by Transition 8", "Net written to d.pnt"}));
  // p1 now has the pre-transitions 3 (its own), 2 (from p3) and 8 (the copy), and the
  // post-transitions 1 and 2, 3:2 from p3, and 8. The tokens are 1 + 0 = 1. The copy also takes
  // the priority 1 of t2 and gets a name made from its number.
  EXPECT_EQ(h.File("d.pnt"), Lines({
                                 "P   M   PRE,POST  NET 7:demo            ",
                                 "  1 1    2 3 8 , 1 2 3:2 8 ",
                                 "  2 0    1 , 3 ",
                                 "  4 2    ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    2: p2                 0",
                                 "    4: p4                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  4:1 ;;",
                                 "    2: t2                 1 v  ;;",
                                 "    3: t3                 0 &  ; 1 2;",
                                 "    4: t4                 0 v  ; 3;",
                                 "    8: duplicate____002   1 v  ;;",
                                 "@",
                             }));
}

// Place 1 is given as both partners of the merge. The refusal must leave the net as it was, hence
// the comparison of the whole file.
TEST(EditorOperations, SelfMergeIsRefused) {
  const SessionHarness h = Edit("MOY1\n1\nOFNd\n", {{"a.pnt", DemoNet}});
  EXPECT_EQ(h.File("d.pnt"), DemoNet);
  EXPECT_NE(h.Terminal().find("Sorry, selfmerge impossible!"), std::string::npos);
}

// t1 needs the signals of t2 and t3 together. A variant of this net that differs only in this
// composition is made in the test below.
const std::string ConjunctiveNet = Lines({
    "P   M   PRE,POST  NET 1:first           ",
    "  1 1    , 1 ",
    "@",
    "pl-nr. name             icp",
    "    1: p1                 0",
    "@",
    "tr-nr. name             pri md conditions; signals;",
    "    1: t1                 0 &  ; 2 3;",
    "    2: t2                 0 v  ;;",
    "    3: t3                 0 v  ;;",
    "@",
});

TEST(EditorOperations, MergeOfNetsRefusedOnSignalCompositionsLeavesTheNet) {
  std::string disjunctive = ConjunctiveNet;
  // Both strings have four characters, so the columns of the file do not move.
  disjunctive.replace(disjunctive.find(" &  "), 4, " v  ");
  // N declines the merge by names, so the nodes are matched by their numbers, which are the same
  // in both nets.
  const SessionHarness h =
      Edit("MNb\nNOFNd\n", {{"a.pnt", ConjunctiveNet}, {"b.pnt", disjunctive}});
  // t1 is conjunctive in one net and disjunctive in the other, and one transition cannot be both.
  // The second net has been read by then, but nothing of it may reach the current one.
  EXPECT_EQ(
      EditorPart(h.File("SESSION.vrk")),
      Report({"Merge the current net with a second one at the common nodes.", "Net read from b.pnt",
              "Cannot merge transitions  1.", "Net written to d.pnt"}));
  EXPECT_EQ(h.File("d.pnt"), ConjunctiveNet);
}

// Y chooses the merge by names: t1 is number 1 in the first net and 5 in the second, yet it is one
// node. p2 and t2 exist in the second net only and are added.
TEST(EditorOperations, NetsMergedByNames) {
  const std::string first = Lines({
      "P   M   PRE,POST  NET 1:first           ",
      "  1 1    , 1 ",
      "@",
      "pl-nr. name             icp",
      "    1: p1                 0",
      "@",
      "tr-nr. name             pri md conditions; signals;",
      "    1: t1                 0 v  ;;",
      "@",
  });
  const std::string second = Lines({
      "P   M   PRE,POST  NET 2:second          ",
      "  3 0    5 , 6 ",
      "@",
      "pl-nr. name             icp",
      "    3: p2                 0",
      "@",
      "tr-nr. name             pri md conditions; signals;",
      "    5: t1                 0 v  ;;",
      "    6: t2                 0 v  ;;",
      "@",
  });
  const SessionHarness h = Edit("MNb\nYOFNd\n", {{"a.pnt", first}, {"b.pnt", second}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Merge the current net with a second one at the common nodes.",
                    "Net read from b.pnt", "We merge by names.", "Net written to d.pnt"}));
  // The shared t1 keeps number 1, so the arc from 5 to p2 is written as 1. The added nodes are
  // shifted by 1, the highest number of the first net: p2 from 3 to 4, t2 from 6 to 7. The net
  // number and name come from the second net.
  EXPECT_EQ(h.File("d.pnt"), Lines({
                                 "P   M   PRE,POST  NET 2:second          ",
                                 "  1 1    , 1 ",
                                 "  4 0    1 , 7 ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    1: p1                 0",
                                 "    4: p2                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    1: t1                 0 v  ;;",
                                 "    7: t2                 0 v  ;;",
                                 "@",
                             }));
}

// Isolated nodes are deleted before the net is split, so p5 and t9 do not count as modules. One
// file name is typed for each of the two modules.
TEST(EditorOperations, DecomposedIntoModulesWrittenLastFoundFirst) {
  const SessionHarness h = Edit("MCYm1\nm2\n", {{"a.pnt", TwoPartsNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Delete isolated nodes:", "Place 5.p5               deleted.",
                    "Transition 9.t9               deleted.",
                    "Decomposition:", "The remaining net  consists of 2 elementary modules.",
                    "Net written to m1.pnt", "Net written to m2.pnt"}));
  // The first file holds the part around t2, not the one around t1. Its number is that of the net
  // followed by two digits for the module: 7 and 01 give 701.
  EXPECT_EQ(h.File("m1.pnt"), Lines({
                                  "P   M   PRE,POST  NET 701:parts           ",
                                  "  3 1    , 2 ",
                                  "  4 0    2 ",
                                  "@",
                                  "pl-nr. name             icp",
                                  "    3: p3                 0",
                                  "    4: p4                 0",
                                  "@",
                                  "tr-nr. name             pri md conditions; signals;",
                                  "    2: t2                 0 v  ;;",
                                  "@",
                              }));
  EXPECT_NE(h.File("m2.pnt").find("NET 702:parts"), std::string::npos);
}

// Conditions and signals do not join modules: t1 tests p2 and is signalled by t2, but no arc
// connects them, so there are two modules.
TEST(EditorOperations, ModuleKeepsItsConditionPlacesAndSignallingTransitions) {
  const std::string net = Lines({
      "P   M   PRE,POST  NET 8:mods            ",
      "  1 1    , 1 ",
      "  2 3    , 2 ",
      "@",
      "pl-nr. name             icp",
      "    1: p1                 0",
      "    2: p2                 0",
      "@",
      "tr-nr. name             pri md conditions; signals;",
      "    1: t1                 0 v  2:1 ; 2;",
      "    2: t2                 0 v  ;;",
      "@",
  });
  const SessionHarness h = Edit("MCYm1\nm2\n", {{"a.pnt", net}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Delete isolated nodes:", "Decomposition:",
                    "The remaining net  consists of 2 elementary modules.", "Net written to m1.pnt",
                    "Net written to m2.pnt"}));
  // t1's module: p2 comes as an unmarked place without arcs, t2 as the
  // transition that signals t1
  EXPECT_EQ(h.File("m2.pnt"), Lines({
                                  "P   M   PRE,POST  NET 802:mods            ",
                                  "  1 1    , 1 ",
                                  "  2 0    ",
                                  "@",
                                  "pl-nr. name             icp",
                                  "    1: p1                 0",
                                  "    2: p2                 0",
                                  "@",
                                  "tr-nr. name             pri md conditions; signals;",
                                  "    1: t1                 0 v  2:1 ; 2;",
                                  "    2: t2                 0 v  ;;",
                                  "@",
                              }));
  // In its own module p2 keeps its 3 tokens and its arc to t2, unlike its unmarked copy in the
  // other file.
  EXPECT_NE(h.File("m1.pnt").find("  2 3    , 2 \r\n@"), std::string::npos);
}

// No file names follow the Y, because a net of one module is not written; if a name were asked
// for, the closing keys of Edit would be taken as the answer. The heading for isolated nodes
// appears even though there are none.
TEST(EditorOperations, ConnectedNetIsOneModuleAndNothingIsWritten) {
  const std::string chain = Lines({
      "P   M   PRE,POST  NET 5:chain           ",
      "  1 1    , 1 ",
      "  2 0    1 ",
      "@",
      "pl-nr. name             icp",
      "    1: p1                 0",
      "    2: p2                 0",
      "@",
      "tr-nr. name             pri md conditions; signals;",
      "    1: t1                 0 v  ;;",
      "@",
  });
  const SessionHarness h = Edit("MCY", {{"a.pnt", chain}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Delete isolated nodes:", "Decomposition:",
                    "The remaining net is an elementary module."}));
}

// The circuit check runs twice, before and after t1 is given a signal from t3. At first the
// signals lead from t1 and t2 to t3 and on to t4, without a way back. The new one closes the
// circuit t1, t3, t1; t2 and t4 are not on it and are not listed.
TEST(EditorOperations, ExtendedFreeChoiceAndSignalCircuits) {
  const SessionHarness h = Edit("ESCS1\nY3\nQS", {{"a.pnt", DemoNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"The net is not extended free choice.", "Confront:", "       1.t1,  2.t2,",
                    "Searching for signal circuits:", "The net contains no signal circuits.",
                    "Change Signals: ", "Currently transition nr. 1 receives signals from:",
                    "       3.t3,", "Searching for signal circuits:",
                    "The following transitions are in signal circuits:", "       1.t1,  3.t3,"}));
}

// The isolated place p5 is ignored, but the isolated transition t9 counts as a part, which makes
// three. As a part without places it gets no file, so only two names are typed.
TEST(EditorOperations, PartsOfAnUnconnectedNetListedAndWritten) {
  const SessionHarness h = Edit("TYc\ne\n", {{"a.pnt", TwoPartsNet}});
  EXPECT_EQ(EditorPart(h.File("SESSION.vrk")),
            Report({"Connectedness test:", "Isolated places will be ignored.",
                    "The net is not connected.", "It consists of 3 disjoint parts.",
                    "Transitions:", "   1:  9.t9,", "Places:", "   1: empty ",
                    "Transitions:", "   2:  2.t2,", "Places:", "   2:  3.p3,  4.p4,",
                    "Transitions:", "   3:  1.t1,", "Places:", "   3:  1.p1,  2.p2,",
                    "Net written to c.pnt", "Net written to e.pnt", ""}));
  // The files are numbered by themselves, not by the listed parts: part 2 becomes 71, the net
  // number 7 followed by 1, and part 3 becomes 72.
  EXPECT_EQ(h.File("c.pnt"), Lines({
                                 "P   M   PRE,POST  NET 71:parts           ",
                                 "  3 1    , 2 ",
                                 "  4 0    2 ",
                                 "@",
                                 "pl-nr. name             icp",
                                 "    3: p3                 0",
                                 "    4: p4                 0",
                                 "@",
                                 "tr-nr. name             pri md conditions; signals;",
                                 "    2: t2                 0 v  ;;",
                                 "@",
                             }));
  EXPECT_NE(h.File("e.pnt").find("NET 72:parts"), std::string::npos);
}

// Fills a name up to the 16 characters of the report's name column, so "c" is followed by 15
// blanks. The name must not be longer than 16, because the subtraction is unsigned and would wrap
// around.
std::string Padded(std::string_view name) {
  return std::string(name) + std::string(16 - name.size(), ' ');
}

// Edit does not fit here: the net is read from a.cnt, and after the fragment is deleted the
// program is left with QN, without the question about forgetting a net.
TEST(EditorOperations, ColoursDeletedUntilTheirColouredNodesGo) {
  SessionHarness h(
      {{"a.cnt", ColouredNet},
       {"OPTIONS.vrk",
        "    80          4294770690    0    1 :CNTFFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF"}});
  // the only colour of Q, then every colour of P; the net check pauses for
  // a net of transitions only, and the fragment is deleted on leaving
  h.Run("EIFa\nDCY2\nYDNY1\nxQYQN");
  // Colours are named by coloured node and position. Those of P go from the last to the first, and
  // a coloured place is reported as deleted once its last colour is gone, whether the colour or
  // the whole node was chosen.
  EXPECT_EQ(
      EditorPart(h.File("SESSION.vrk")),
      Lines({"Editor", "New Net read from a.cnt",
             "Delete a colour:", "Place 2;1." + Padded("c") + " deleted", "Place 2 deleted.",
             "Delete a node:", "Place 1;2." + Padded("b") + " deleted",
             "Place 1;1." + Padded("a") + " deleted", "Place 1 deleted.", "End of net editor"}));
  EXPECT_NE(h.Terminal().find("   Delete a Colour..............................C"),
            std::string::npos);
  EXPECT_NE(h.Terminal().find("The net consists of transitions only!"), std::string::npos);
}

}  // namespace
}  // namespace tirm::test
