// The elementary structural properties and the static conflicts on small
// nets whose lists and properties are worked out by hand.
#include "analysis/ElementaryProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Session.h"

namespace tirm {
namespace {

// A session on a script console whose current output is the terminal, so
// that everything written can be read back from the console.
struct Fixture {
  explicit Fixture(std::string keys = "") : console(std::move(keys)), session(console, ".") {
    session.dlg.EnableTerminal(true);
  }
  // Creates the place and writes its marking on every call, so P(n) without a second argument
  // assigns 0 to whatever node NewNode returns. Place(n) only looks a place up and leaves its
  // marking alone.
  Node* P(NodeNumber n, uint32_t marking = 0) {
    Node* p = session.net.NewNode(n, true);
    p->marking = marking;
    return p;
  }
  Node* T(NodeNumber n) { return session.net.NewNode(n, false); }
  Node* Place(NodeNumber n) { return session.net.FindNode(n, true); }
  Node* Trans(NodeNumber n) { return session.net.FindNode(n, false); }
  // p -> t -> q with weights.
  void Arc(Node* from, Node* to, uint32_t weight = 1) { session.net.SetArc(from, to, weight); }
  // Only the signals list of the source is changed, so a signal arc is found from the transition
  // that sends it and not from the one it forces.
  void Signal(Node* from, Node* to) { ListInsert(from, to->signals); }
  // The arc is recorded on the transition, with weight 1; nothing is entered on the place here.
  void Condition(Node* place, Node* t) { BagAdd(t->conditions, place, 1); }
  // Makes node the only colour of a new coloured node.
  void Colour(bool isPlace, uint32_t number, Node* node) {
    auto a = Net::NewAggregate(number, 1);
    // The link is needed both ways: the aggregate lists the node as a member, and the node points
    // back to its aggregate. The member is filled in before the move, because a is given up to
    // InsertAggregate.
    a->members[0] = node;
    node->aggregate = session.net.InsertAggregate(isPlace, std::move(a));
  }

  void Run(bool print = true) { ElementaryProperties(session, false, false, print); }
  // Returns what was written since the previous call, so a test can throw away the output of one
  // run and look at the next alone. '\r' is dropped, which lets the expected texts use plain '\n'.
  std::string Written() {
    std::string text;
    for (char c : console.Output().substr(seen))
      if (c != '\r') text += c;
    // The raw length is kept, with each '\r' counted, because it is an offset into the console's
    // output; the length of the stripped text would be too small.
    seen = console.Output().size();
    return text;
  }
  // The tests expect 'Y' or 'N' for a decided entry and '?' for one the analysis leaves open.
  char Get(int entry) const { return session.properties.Get(entry); }

  // Must stay declared before session: members are built in the order of their declaration, and
  // session is constructed from the console.
  ScriptConsole console;
  Session session;
  std::size_t seen = 0;
};

struct ElementaryCase {
  const char* name;
  std::function<void(Fixture&)> build;
  // Expected values by entry number. Entries not named here are not compared, so a case states
  // only what it is about.
  std::map<int, char> entries;
  std::vector<std::string> written;  // in this order
  // Texts that must occur nowhere in the output, whatever their position relative to the written
  // ones.
  std::vector<std::string> absent;
};

const ElementaryCase kElementaryCases[] = {
    {"a source transition feeding one place",
     [](Fixture& f) { f.Arc(f.T(1), f.P(1)); },
     {{3, 'Y'},
      {9, 'N'},
      {16, 'Y'},
      {4, 'N'},
      {5, 'N'},
      {6, 'Y'},
      {22, 'N'},
      {1, 'N'},
      {2, 'Y'},
      {15, 'Y'},
      {10, 'N'},
      {18, 'N'},
      {23, 'N'},
      {24, 'N'},
      {27, 'N'},
      {21, 'Y'},
      {14, 'N'},
      {12, 'N'},
      {17, 'Y'}},
     {"The net contains no condition arcs.", "The net contains no signal arcs.",
      "It should be analyzed by means of ORV more efficiently.",
      "Information on elementary structural properties:", "The net is statically conflict-free.",
      "The following transitions have no pre-place:\n       1,\n", "The net is live.",
      "At least the following places are simultaneously unbounded:\n       1,\n",
      "The following places have no post-transition:\n       1,\n", "Maximal in/out-degree:  1\n"},
     {"Static conflicts:", "are live:"}},
    {"a marked source place",
     [](Fixture& f) {
       // Nothing refills p1, so t1 can fire once only, and its token then stays on the loop of p2
       // and t2. Each transition takes one token and gives one, hence conservative. The arcs from
       // t1 and t2 into p2 give the degree 2.
       f.Arc(f.P(1, 1), f.T(1));
       f.Arc(f.T(1), f.P(2));
       f.Arc(f.P(2), f.T(2));
       f.Arc(f.T(2), f.P(2));
     },
     {{5, 'Y'},
      {16, 'N'},
      {8, 'N'},
      {22, 'Y'},
      {1, 'Y'},
      {10, 'Y'},
      {9, 'Y'},
      {23, 'Y'},
      {24, 'Y'},
      {27, '?'},
      {3, 'N'},
      {4, 'N'},
      {6, 'N'},
      {18, 'N'}},
     {"The net is conservative.", "The net is subconservative.",
      "The following places have no pre-transition:\n       1,\n",
      "At least the following places are bounded:\n       1,\n",
      "At least the following transitions are not live:\n       1,\n",
      "Maximal in/out-degree:  2\n"},
     {"have no pre-place", "have no post-place"}},
    {"boundedness spreads along a chain",
     [](Fixture& f) {
       // p1 is never refilled, so t1 fires at most once, p2 receives at most one token, t2 fires
       // at most once and p3 is bounded as well. With all places bounded, one sentence about the
       // net replaces the list of bounded places.
       f.Arc(f.P(1, 1), f.T(1));
       f.Arc(f.T(1), f.P(2));
       f.Arc(f.P(2), f.T(2));
       f.Arc(f.T(2), f.P(3));
     },
     {{10, 'Y'}, {9, 'Y'}, {16, 'N'}, {6, 'Y'}, {5, 'Y'}},
     {"The net is structurally bounded.",
      "At least the following transitions are not live:\n       1,  2,\n"},
     {"are bounded:"}},
    {"a weight-losing transition is subconservative only",
     [](Fixture& f) {
       // t1 takes 2 tokens and gives 1, while t2 gives back what it takes, so the sum can fall but
       // not grow. From 2 tokens on p1, one round through t1 and t2 leaves 1, too few for t1, and
       // the net is dead.
       f.Arc(f.P(1, 2), f.T(1), 2);
       f.Arc(f.T(1), f.P(2));
       f.Arc(f.P(2), f.T(2));
       // Place and not P, because P would assign the default marking 0 and wipe out the 2 tokens.
       f.Arc(f.T(2), f.Place(1));
     },
     {{22, 'N'},
      {1, 'Y'},
      {10, 'Y'},
      {9, 'Y'},
      {16, 'N'},
      {18, 'N'},
      {27, 'N'},
      {24, 'N'},
      {23, 'Y'}},
     {"The net is not conservative.", "The net is subconservative.",
      "The net is structurally bounded.", "The net is bounded.", "The net is not live."},
     {}},
    {"live transitions spread to those fed by unbounded places",
     [](Fixture& f) {
       // t1 needs no token, so it can fill p1 without limit; that keeps t2 supplied, which in turn
       // fills p2. As the whole net is live, no list of live transitions is expected.
       f.Arc(f.T(1), f.P(1));
       f.Arc(f.P(1), f.T(2));
       f.Arc(f.T(2), f.P(2));
     },
     {{16, 'Y'}, {9, 'N'}},
     {"At least the following places are simultaneously unbounded:\n       1,  2,\n"},
     {"are live:"}},
    {"a place consumed by a forced transition is not surely unbounded",
     [](Fixture& f) {
       Node* t1 = f.T(1);
       f.Arc(t1, f.P(1));
       f.Arc(f.P(1), f.T(2));
       Node* t3 = f.T(3);
       f.Arc(f.Place(1), t3);
       // Firing t1 forces t3, and t3 takes from p1, so the tokens t1 puts there may be used up. p1
       // is therefore not listed as unbounded, and t2, which depends on p1, is not listed as live.
       f.Signal(t1, t3);
     },
     {{21, 'N'}, {9, '?'}, {3, 'Y'}},
     {"The net contains no condition arcs.",
      "At least the following transitions are live:\n       1,\n"},
     {"signal arcs.", "simultaneously unbounded", "ORV"}},
    {"a transition with a condition arc is not surely live",
     [](Fixture& f) {
       f.Arc(f.T(1), f.P(1));
       f.Arc(f.P(1), f.T(2));
       // t2 also depends on the marking of p2, so an unlimited supply on p1 is not enough to call
       // it live. The spreading stops there, and only t1 and p1 are listed.
       f.Condition(f.P(2, 1), f.Trans(2));
     },
     {{16, '?'}, {9, 'N'}},
     {"The net contains no signal arcs.",
      "At least the following transitions are live:\n       1,\n",
      "At least the following places are simultaneously unbounded:\n       1,\n"},
     {"no condition arcs", "ORV"}},
    {"a coloured net lists colours",
     [](Fixture& f) {
       // Token type 'C' makes the lists speak of colours, each given as the number of its
       // aggregate and its position counted from 1: members[0] of aggregate 3 appears as 3;1.
       f.session.options.tokenType = 'C';
       f.Arc(f.T(1), f.P(1));
       f.Colour(false, 3, f.Trans(1));
       f.Colour(true, 5, f.Place(1));
     },
     {{3, 'Y'}, {16, 'Y'}, {19, 'Y'}, {20, 'Y'}},
     {"The following transition colours have no pre-place:\n       3;1,\n",
      "The net has no dead transition colours at the initial marking.", "The net is weakly live.",
      "The net is collectively live.",
      "At least the following place colours are simultaneously unbounded:\n       5;1,\n"},
     {}},
    {"a spontaneous sink transition",
     [](Fixture& f) {
       // t1 takes a token and gives none, so the net is subconservative (entry 1) but not
       // conservative (entry 22). t2 only circulates the token of p2 and has a post-place, which
       // keeps it off the list.
       f.Arc(f.P(1, 1), f.T(1));
       f.Arc(f.P(2, 1), f.T(2));
       f.Arc(f.T(2), f.P(2));
     },
     {{4, 'Y'}, {18, 'N'}, {22, 'N'}, {1, 'Y'}},
     {"The net has spontaneous transitions without post-place and signal arc.",
      "The following transitions have no post-place:\n       1,\n"},
     {}},
};

TEST(ElementaryProperties, ListsAndProperties) {
  for (const ElementaryCase& c : kElementaryCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.build(f);
    f.Run();
    const std::string text = f.Written();
    std::size_t at = 0;
    for (const std::string& w : c.written) {
      // The search starts behind the previous match, which is what checks the order. After a miss
      // the position stays where it was, so the remaining texts are still tested.
      const std::size_t found = text.find(w, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << w << "\nin:\n" << text;
      if (found != std::string::npos) at = found + w.size();
    }
    for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a;
    for (auto [e, v] : c.entries) EXPECT_EQ(f.Get(e), v) << "entry " << e;
  }
}

TEST(ElementaryProperties, WarningsAndNetsWithoutAnalysis) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> build;
    std::vector<std::string> written;
    // Decides two checks: whether the heading of the property list appears, and whether the status
    // ends as '+' or is still '?'.
    bool analysed;
  };
  const Case cases[] = {
      {"no transitions",
       [](Fixture& f) { f.P(1, 1); },
       {"The net contains no transitions!"},
       false},
      {"no spontaneous transition",
       [](Fixture& f) {
         Node* t1 = f.T(1);
         Node* t2 = f.T(2);
         f.Signal(t1, t2);
         // Each transition is forced by the other, so neither can start a step by itself; the
         // pre-place of t1 does not alter that.
         f.Signal(t2, t1);
         f.Arc(f.P(1), t1);
       },
       {"The net contains no spontaneous transitions!"},
       false},
      {"self-forced and isolated transitions",
       [](Fixture& f) {
         Node* t1 = f.T(1);
         f.Signal(t1, t1);
         f.Arc(f.P(1, 1), f.T(2));
         f.T(3);
         f.T(4);
         // t4 touches no place, yet its signal arc keeps it from being completely isolated, and so
         // does the arc of t1 to itself. Only t3 has no arc of either kind.
         f.Signal(f.Trans(4), f.Trans(2));
       },
       {"Warning: There are self-forced transitions.",
        "Warning: There are completely isolated transitions.",
        "The following transitions are completely isolated:\n       3,\n"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.build(f);
    f.Run();
    const std::string text = f.Written();
    for (const std::string& w : c.written) EXPECT_NE(text.find(w), std::string::npos) << text;
    EXPECT_EQ(text.find("Information on elementary") != std::string::npos, c.analysed);
    EXPECT_EQ(f.session.properties.Status(), c.analysed ? '+' : '?');
  }
}

TEST(ElementaryProperties, SecondEntryWritesOnlyTheEntryMessages) {
  Fixture f;
  f.Arc(f.T(1), f.P(1));
  f.Run();
  EXPECT_EQ(f.session.properties.Status(), '+');
  // Discards the output of the first run, so that the comparison below sees the second one alone.
  f.Written();
  f.Run();
  EXPECT_EQ(f.Written(),
            "The net contains no condition arcs.\n"
            "The net contains no signal arcs.\n"
            "It should be analyzed by means of ORV more efficiently.\n");
  // After an edit everything is computed again.
  f.session.properties.SetUnknown();
  f.Run();
  EXPECT_NE(f.Written().find("Information on elementary structural properties:"),
            std::string::npos);
}

// p1 feeds t1 and t2; t3 has a pre-place of its own.
void SharedPrePlace(Fixture& f) {
  f.Arc(f.P(1, 1), f.T(1));
  f.Arc(f.Place(1), f.T(2));
  f.Arc(f.T(1), f.P(2));
  f.Arc(f.T(2), f.P(3));
  f.Arc(f.P(3), f.T(3));
  // t3 is the only consumer of p3 and merely returns tokens to p1. Giving to a shared place causes
  // no conflict, so t3 has no partners.
  f.Arc(f.T(3), f.Place(1));
}

TEST(StaticConflicts, SharedPrePlacesAreListedBothWays) {
  Fixture f;
  SharedPrePlace(f);
  EXPECT_TRUE(HasStaticConflicts(f.session.net));
  // Element t - 1 belongs to transition t. The relation is symmetric, and a transition is not its
  // own partner.
  const std::vector<std::vector<uint32_t>> partners = {{2}, {1}, {}};
  for (NodeNumber t = 1; t <= 3; ++t) {
    const NodeSet set = StaticConflictPartners(*f.Trans(t));
    EXPECT_EQ(std::vector<uint32_t>(set.begin(), set.end()), partners[t - 1]) << t;
  }

  // With true as the last argument the list appears without a key being supplied. t3 has no
  // partner and gets no line.
  StaticConflicts(f.session, false, true);
  EXPECT_EQ(f.Written(),
            "The net is not statically conflict-free.\n"
            "Static conflicts:\n"
            "transition 1 is in conflict with:\n       2,\n"
            "transition 2 is in conflict with:\n       1,\n"
            "\n");
  EXPECT_EQ(f.Get(2), 'N');
  // A static conflict leaves the dynamic property open, whereas a net without static conflicts
  // decides it as 'Y'.
  EXPECT_EQ(f.Get(15), '?');
  EXPECT_EQ(f.session.properties.Status(), '+');
}

TEST(StaticConflicts, NamesFollowTheNameOptions) {
  Fixture f;
  SharedPrePlace(f);
  // Only t1 gets a name, so the output must show both forms: 1.go with the name, and a bare 2
  // without a trailing dot.
  f.Trans(1)->name = MakeName("go");
  f.session.options.transitionNames = true;
  StaticConflicts(f.session, false, true);
  const std::string text = f.Written();
  EXPECT_NE(text.find("transition 1.go is in conflict with:\n       2,\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("transition 2 is in conflict with:\n       1.go,\n"), std::string::npos)
      << text;
}

// A number that fills the width still gets a blank in front.
TEST(StaticConflicts, TwoDigitNumbersKeepTheirBlank) {
  Fixture f;
  Node* p = f.P(1);
  f.Arc(p, f.T(22));
  f.Arc(p, f.T(5));
  StaticConflicts(f.session, false, true);
  const std::string text = f.Written();
  EXPECT_NE(text.find("transition 22 is in conflict with:\n       5,\n"), std::string::npos)
      << text;
  // 22 has six blanks in front and 5 has seven, so both numbers end in the eighth column.
  EXPECT_NE(text.find("transition 5 is in conflict with:\n      22,\n"), std::string::npos) << text;
}

TEST(StaticConflicts, DeclinedPrintingIsAskedAgainOnTheNextEntry) {
  // One key for each entry: N declines the list the first time, Y accepts it the second time.
  Fixture f("NY");
  SharedPrePlace(f);
  ElementaryProperties(f.session, false, true, false);
  // 'C' marks the state in which the conflicts are determined but their list is still unprinted.
  // The next entry then goes straight to the question and does not repeat the elementary
  // properties.
  EXPECT_EQ(f.session.properties.Status(), 'C');
  EXPECT_EQ(f.Written().find("Static conflicts:"), std::string::npos);
  ElementaryProperties(f.session, false, true, false);
  const std::string text = f.Written();
  EXPECT_NE(text.find("Print the static conflicts"), std::string::npos);
  EXPECT_NE(text.find("Static conflicts:"), std::string::npos);
  EXPECT_EQ(text.find("Information on elementary"), std::string::npos);
  EXPECT_EQ(f.session.properties.Status(), '+');
}

TEST(StaticConflicts, ConflictFreeNetIsDynamicallyConflictFreeToo) {
  Fixture f;
  f.Arc(f.P(1, 1), f.T(1));
  f.Arc(f.T(1), f.Place(1));
  StaticConflicts(f.session, true, false);
  EXPECT_EQ(f.Get(2), 'Y');
  EXPECT_EQ(f.Get(15), 'Y');
  EXPECT_EQ(f.session.properties.Status(), '+');
  // There is no conflict to list, so the question must not come up; the script holds no key to
  // answer it.
  EXPECT_EQ(f.Written().find("Print the static"), std::string::npos);
}

}  // namespace
}  // namespace tirm
