// The formula parser: canonical forms, error listings, references resolved
// against a small net, numbering and fragments.

#include <gtest/gtest.h>

#include "ctl/FormulaParser.h"
#include "ctl/FormulaScanner.h"
#include "net/Net.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm {
namespace {

// Places 1 "one", 2 "two", 3; transitions 1 "go", 2.
struct SmallNet {
  SmallNet() {
    net.NewNode(1, true)->name = MakeName("one");
    net.NewNode(2, true)->name = MakeName("two");
    net.NewNode(3, true);
    net.NewNode(1, false)->name = MakeName("go");
    net.NewNode(2, false);
  }
  ParseResult Parse(std::string_view text, bool timed = false) {
    FormulaContext context;
    // References are resolved against this net during the parse, so nodes that a case needs must
    // exist before the call.
    context.net = &net;
    context.timed = timed;
    // Takes the place of reading a predicate file: it counts the requests and refuses one name, so
    // both outcomes can be tested without files.
    context.loadPredicate = [this](LoadedPredicate& p) {
      ++loads;
      return p.fileName != "missing";
    };
    ParseResult r = ParseFormula(text, context);
    // Numbering runs only on a formula without errors; the checks on labels and order below read
    // its results.
    if (r.Ok()) NumberFormula(r.formula);
    return r;
  }
  // The error listing as the terminal shows it.
  std::string Listing(std::string_view text, bool timed = false) {
    ScriptConsole console("");
    Dialogue dlg(console, ".");
    dlg.EnableTerminal(true);
    ParseResult r = Parse(text, timed);
    // The error positions belong to this very text, which is printed above the carets.
    WriteErrorListing(dlg, text, r.errors, false);
    return console.Output();
  }
  Net net;
  int loads = 0;
};

TEST(FormulaParser, CanonicalForms) {
  struct Case {
    const char* text;
    const char* canonical;
  };
  // Different spellings fall together, such as & with AND and # with <>. Chains of AND or OR stay
  // flat, while EQUIV nests to the left. A place on its own is written m(p1) at the top but p1
  // inside another formula, and the interval [0,oo] vanishes, as it restricts nothing.
  const Case cases[] = {
      {"p1", "m(p1)"},
      {"m(p1)", "m(p1)"},
      {"EF m(p2)>0", "EF m(p2)>0"},
      {"EF p1", "EF p1"},
      {"m(p1)=0", "m(p1)=0"},
      {"m(p1)+m(p2)=1", "m(p1)+m(p2)=1"},
      {"p1 -> p2", "(p1 IMPL p2)"},
      {"p1 IMPL p2", "(p1 IMPL p2)"},
      {"(* a (* nested *) comment *) TRUE", "TRUE"},
      {"E t1 F m(p1)", "E t1 F p1"},
      {"A (t\"go\" OR t2) G p1", "A (t\"go\" OR t2) G p1"},
      {"p1 AND p2 AND p3", "(p1 AND p2 AND p3)"},
      {"p1 AND p2 OR p3 AND p\"two\"", "((p1 AND p2) OR (p3 AND p\"two\"))"},
      {"NOT NOT p1", "NOT NOT p1"},
      {"!-p1", "NOT NOT p1"},
      {"m(p1) < m(p2) < 3", "m(p1)<m(p2)<3"},
      {"m(p1)<oo", "m(p1)<oo"},
      {"m(p1)#2 & m(p2)!=1 ^ m(p3)<>0", "(m(p1)<>2 AND m(p2)<>1 AND m(p3)<>0)"},
      {"p1 V p2 v p3 | p1", "(p1 OR p2 OR p3 OR p1)"},
      {"p1 <-> p2 EQUIV p3", "((p1 EQUIV p2) EQUIV p3)"},
      {"EFp1", "EF p1"},
      {"E[p1 U p2]", "E[p1 U p2]"},
      {"A[p1 B EX p2]", "A[p1 B EX p2]"},
      {"EF[0,oo] m(p1)", "EF p1"},
      {"AX T", "AX TRUE"},
      {"EG FALSE", "EG FALSE"},
      {"E NOT t1 X p1", "E NOT t1 X p1"},
      {"P\"inv\" AND P2", "(P\"inv\" AND P2)"},
      {"m(p\"\")>=0", "m(p\"?\")>=0"},
  };
  for (const Case& c : cases) {
    SmallNet n;
    // This row refers to a place that the small net lacks; it is added before parsing, and the
    // other rows keep to three places.
    if (std::string_view(c.text).find("\"\"") != std::string_view::npos)
      n.net.NewNode(4, true)->name = MakeName("?");
    ParseResult r = n.Parse(c.text);
    // The listing is made only if the assertion fails, to show where the parser stopped.
    ASSERT_TRUE(r.Ok()) << c.text << "\n" << n.Listing(c.text);
    EXPECT_EQ(FormulaText(r.formula, r.formula.root), c.canonical) << c.text;
  }
}

TEST(FormulaParser, ErrorListings) {
  struct Case {
    const char* text;
    const char* listing;
    // Set for one row, EF[2] p1: with intervals allowed, the parser gets as far as the missing
    // comma.
    bool timed = false;
  };
  // The caret stands under the error, counted from 0: in m(p9) the 9 is character 3, so three
  // blanks come before it. E[ p1 U p2 has ten characters, and its missing bracket is marked at 10,
  // just past the end.
  const Case cases[] = {
      {"E[ p1 U p2", "E[ p1 U p2\n          ^ \"]\" expected\n"},
      {"p1 IMPL p2 IMPL p3", "p1 IMPL p2 IMPL p3\n           ^ EOF expected\n"},
      {"EF[1,oo] m(p1)",
       "EF[1,oo] m(p1)\n       ^ time intervalls not allowed for an untimed net\n"},
      {"u(p1)>0", "u(p1)>0\n    ^ time intervalls not allowed for an untimed net\n"},
      {"m(p1.2)", "m(p1.2)\n     ^ colors not allowed for an uncolored net\n"},
      {"m(p9)", "m(p9)\n   ^ place not found\n"},
      {"m(p\"three\")", "m(p\"three\")\n   ^ place not found\n"},
      {"E t9 F p1", "E t9 F p1\n   ^ transition not found\n"},
      {"m(p\"one)", "m(p\"one)\n   ^ invalid node\n"},
      {"", "\n^ invalid factor\n"},
      {"   ", "   \n   ^ invalid factor\n"},
      {"p1 AND", "p1 AND\n      ^ invalid factor\n"},
      {"E p1", "E p1\n  ^ invalid factor\n"},
      {"E[p1 X p2]", "E[p1 X p2]\n     ^ invalid factor\n"},
      {"P\"missing\"", "P\"missing\"\n ^ could not read the predicate\n"},
      {"TR", "TR\n^ invalid factor\n"},
      {"EF[2] p1", "EF[2] p1\n    ^ \",\" expected\n", true},
      {"EF p1 $ p2", "EF p1 $ p2\n      ^ EOF expected\n"},
      // Two tokens read since the first error: the second is reported.
      {"(p1 AND ) OR", "(p1 AND ) OR\n        ^ invalid factor\n            ^ invalid factor\n"},
      // Fewer: it is not.
      {"(p1 AND ) )", "(p1 AND ) )\n        ^ invalid factor\n"},
      // Errors far apart are both listed.
      {"(p1 AND ) OR (p2 AND p3 AND p1 AND )",
       "(p1 AND ) OR (p2 AND p3 AND p1 AND )\n        ^ invalid factor\n"
       "                                   ^ invalid factor\n"},
  };
  for (const Case& c : cases) {
    SmallNet n;
    EXPECT_FALSE(n.Parse(c.text, c.timed).Ok()) << c.text;
    EXPECT_EQ(n.Listing(c.text, c.timed), c.listing) << c.text;
  }
}

TEST(FormulaParser, IntervalsInTimedNets) {
  SmallNet n;
  // Intervals and u(p3) are errors in an untimed net, hence the flag. Here m(p1) shortens to p1,
  // while the comparison u(p3)<4 is kept.
  ParseResult r = n.Parse("EF[1,oo] m(p1) AND E[ m(p1) U[0,1] m(p2) ] AND AX[2,5] u(p3)<4", true);
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(FormulaText(r.formula, r.formula.root),
            "(EF[1,oo] p1 AND E[p1 U[0,1] p2] AND AX[2,5] u(p3)<4)");
}

TEST(FormulaParser, PredicatesAreReadOncePerName) {
  SmallNet n;
  ParseResult r = n.Parse("P\"inv\" AND EF P\"inv\" AND P3 AND P3");
  ASSERT_TRUE(r.Ok());
  // Four references but two names: each name is loaded once and has one entry in predicates.
  EXPECT_EQ(n.loads, 2);
  EXPECT_EQ(r.formula.predicates.size(), 2u);
}

TEST(FormulaParser, NumberingGivesLabelsInPreorder) {
  SmallNet n;
  ParseResult r = n.Parse("AG (p1 OR EF p2)");
  ASSERT_TRUE(r.Ok());
  const Formula& f = r.formula;
  // Preorder gives AG 0, OR 1, p1 2, EF 3 and p2 4. The parts of the OR get labels because the EF
  // keeps it from being propositional.
  EXPECT_EQ(f.labelCount, 5u);
  const FormulaNode& root = f.Node(f.root);
  EXPECT_EQ(root.label, 0);
  EXPECT_EQ(root.order, 0u);
  const FormulaNode& orNode = f.Node(root.left);
  EXPECT_EQ(orNode.label, 1);
  EXPECT_EQ(f.Node(orNode.right).order, 3u);
  EXPECT_EQ(f.Node(orNode.right).label, 3);
  // Below a propositional node no further labels are given.
  ParseResult q = n.Parse("AG (p1 AND p2)");
  ASSERT_TRUE(q.Ok());
  // The two are AG and the AND; p1 and p2 get none.
  EXPECT_EQ(q.formula.labelCount, 2u);
  EXPECT_TRUE(q.formula.Node(q.formula.Node(q.formula.root).left).propositional);
}

TEST(FormulaParser, Fragments) {
  struct Case {
    const char* text;
    bool agEf, actl, ectl;
  };
  // NOT p1 AND AF p2 stays in actl because the NOT applies to a plain place, while NOT AG p1
  // belongs to agEf alone. A formula may be in no fragment, as E t1 F p1, or in all three, as p1.
  const Case cases[] = {
      {"AG EF p1", true, false, false},
      {"AG p1", true, true, false},
      {"EX p1", false, false, true},
      {"NOT AG p1", true, false, false},
      {"NOT p1 AND AF p2", false, true, false},
      {"E t1 F p1", false, false, false},
      {"E t1 [p1 B p2]", true, true, true},
      {"p1", true, true, true},
  };
  for (const Case& c : cases) {
    SmallNet n;
    ParseResult r = n.Parse(c.text);
    ASSERT_TRUE(r.Ok()) << c.text;
    EXPECT_EQ(r.formula.fragments.agEf, c.agEf) << c.text;
    EXPECT_EQ(r.formula.fragments.actl, c.actl) << c.text;
    EXPECT_EQ(r.formula.fragments.ectl, c.ectl) << c.text;
  }
}

TEST(FormulaParser, DeepNestingIsRefused) {
  SmallNet n;
  // Such depth must come back as an ordinary failed result and not exhaust the stack.
  const std::string deep = std::string(5000, '(') + "p1" + std::string(5000, ')');
  EXPECT_FALSE(n.Parse(deep).Ok());
  const std::string nots = std::string(100000, '!') + "p1";
  EXPECT_FALSE(n.Parse(nots).Ok());
  // The other side of the limit: 1000 brackets have to pass, so the bound may lie only between
  // 1000 and 5000.
  const std::string fine = std::string(1000, '(') + "p1" + std::string(1000, ')');
  EXPECT_TRUE(n.Parse(fine).Ok());
}

TEST(FormulaScanner, KeywordsNeedNoSeparator) {
  // EF splits into E and F without a blank, but EQ, a mere beginning of EQUIV, gives NoToken and
  // not E. Both oo and o are read as Infinity.
  FormulaScanner s("EFp1 AND EQ oo o 4294967297");
  const int expected[] = {tok::E,       tok::F,        tok::SmallP,   tok::Number, tok::And,
                          tok::NoToken, tok::Infinity, tok::Infinity, tok::Number, tok::End};
  for (int kind : expected) {
    const Token t = s.Next();
    EXPECT_EQ(t.kind, kind) << t.position;
    if (t.kind == tok::Number && t.position > 20) {
      EXPECT_EQ(t.value, 1u);  // 32-bit wrap
    }
  }
}

}  // namespace
}  // namespace tirm
