// The property table: sentences, contradictions and the derivation rules.
#include "statespace/PropertyTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tirm {
namespace {

// Set sends a value through the derivation rules, which write their sentences by way of dlg to the
// console; Written hands back the new part of that text. Entry values are read straight from
// table.
struct Table {
  explicit Table(bool coloured = false, bool timed = false) : console(""), dlg(console, ".") {
    dlg.EnableTerminal(true);
    // The token type changes wording and rules: with 'C' the sentence on dead transitions speaks
    // of colours, and a live net is also reported as weakly and collectively live.
    options.tokenType = coloured ? 'C' : 'B';
    options.arcTimed = timed;
  }
  void Set(int entry, char value) { table.SetProperty(dlg, options, entry, value); }
  // The terminal text written since the last call.
  std::string Written() {
    // Output() holds the text from the start, so only the part from seen on is new. With 40
    // characters returned earlier and 25 written since, substr(40) gives the 25 and seen becomes
    // 65.
    std::string text = console.Output().substr(seen);
    seen = console.Output().size();
    return text;
  }
  // Must stay ahead of dlg: members are built in the order of declaration, and dlg is built from
  // console.
  ScriptConsole console;
  Dialogue dlg;
  NetOptions options;
  PropertyTable table;
  std::size_t seen = 0;
};

// The lines in the order written. The current output is the terminal here,
// where a text for both appears once.
std::vector<std::string> Sentences(const std::string& text) {
  // Both '\n' and '\r' end a line and empty lines are dropped, so "\r\n" counts as one break and a
  // blank line leaves no trace in the result.
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

struct DeriveCase {
  const char* name;
  bool coloured;
  // Set in this order through the same rules, so their own consequences are in the table too.
  std::vector<std::pair<int, char>> before;  // set first, output ignored
  int entry;
  char value;
  // The complete text, beginning with the sentence of the entry that is set; an extra, missing or
  // moved sentence fails the row. An empty list means that nothing may be written.
  std::vector<std::string> sentences;
  // Not the whole table, just the entries that matter to the row. A '?' is a check as well: the
  // rules must not conclude that much.
  std::map<int, char> entries;  // expected afterwards
};

// To read a row, follow the chain. In the first, 24 is 'Y' already; setting 22 to 'Y' gives 1, 10
// and 9, and with 24 also 27, while 16 stays '?'. 'Y' does not always go with the positive
// sentence: entry 25 with 'N' says that there is a clean trap. The last row shows that a repeated
// value derives nothing: 9 is 'Y' before, so no text appears and 10 stays '?'.
const DeriveCase kDeriveCases[] = {
    {"conservative with one token is safe",
     false,
     {{24, 'Y'}},
     22,
     'Y',
     {"The net is conservative.", "The net is subconservative.", "The net is structurally bounded.",
      "The net is bounded.", "The net is safe."},
     {{1, 'Y'}, {9, 'Y'}, {10, 'Y'}, {27, 'Y'}, {16, '?'}}},
    {"subconservative but not conservative is not live",
     false,
     {{22, 'N'}},
     1,
     'Y',
     {"The net is subconservative.", "The net is structurally bounded.", "The net is bounded.",
      "The net is not live.", "The net is not live and bounded at the same state."},
     {{10, 'Y'}, {9, 'Y'}, {16, 'N'}, {18, 'N'}, {27, '?'}}},
    {"static conflict freedom gives dynamic",
     false,
     {},
     2,
     'Y',
     {"The net is statically conflict-free.", "The net is dynamically conflict-free."},
     {{15, 'Y'}}},
    {"dynamic conflicts give static ones",
     false,
     {},
     15,
     'N',
     {"The net is not dynamically conflict-free.", "The net is not statically conflict-free."},
     {{2, 'N'}}},
    {"P-invariant cover gives structural boundedness",
     false,
     {},
     7,
     'Y',
     {"The net is covered by semipositive P-invariants.", "The net is structurally bounded.",
      "The net is bounded."},
     {{10, 'Y'}, {9, 'Y'}}},
    {"bounded and live",
     false,
     {{16, 'Y'}},
     9,
     'Y',
     {"The net is bounded.", "The net is covered by semipositive T-invariants.",
      "The net is live and bounded at the same state."},
     {{8, 'Y'}, {18, 'Y'}}},
    {"bounded, not live and bounded, is not live",
     false,
     {{18, 'N'}},
     9,
     'Y',
     {"The net is bounded.", "The net is not live."},
     {{16, 'N'}, {8, '?'}}},
    {"unbounded",
     false,
     {},
     9,
     'N',
     {"The net is not bounded.", "The net is not structurally bounded.",
      "The net is not live and bounded at the same state.",
      "The net is not covered by semipositive P-invariants.", "The net is not safe."},
     {{10, 'N'}, {18, 'N'}, {7, 'N'}, {27, 'N'}}},
    {"reversible without dead transitions",
     false,
     {{14, 'N'}},
     11,
     'Y',
     {"The net is reversible (resetable).", "The net has no dead reachable states.",
      "The net is live.", "The net is live, if dead transitions are ignored.",
      "The net is covered by semipositive T-invariants."},
     {{12, 'N'}, {16, 'Y'}, {17, 'Y'}, {8, 'Y'}}},
    {"dead states",
     false,
     {},
     12,
     'Y',
     {"The net has dead reachable states.", "The net is not live.",
      "The net is not live and bounded at the same state.",
      "The net is not reversible (resetable)."},
     {{16, 'N'}, {18, 'N'}, {11, 'N'}}},
    {"dead transitions in a coloured net",
     true,
     {},
     14,
     'Y',
     {"The net has dead transition colours at the initial marking.", "The net is not live.",
      "The net is not live and bounded at the same state."},
     {{16, 'N'}}},
    {"no dead transitions, not live",
     false,
     {{16, 'N'}},
     14,
     'N',
     {"The net has no dead transitions at the initial marking.",
      "The net is not live, if dead transitions are ignored."},
     {{17, 'N'}}},
    {"no dead transitions, reversible",
     false,
     {{11, 'Y'}},
     14,
     'N',
     {"The net has no dead transitions at the initial marking.", "The net is live.",
      "The net is live, if dead transitions are ignored."},
     {{16, 'Y'}, {17, 'Y'}}},
    {"live in a coloured net",
     true,
     {},
     16,
     'Y',
     {"The net is live.", "The net has no dead transition colours at the initial marking.",
      "The net has no dead reachable states.", "The net is live, if dead transitions are ignored.",
      "The net is weakly live.", "The net is collectively live."},
     {{14, 'N'}, {12, 'N'}, {17, 'Y'}, {19, 'Y'}, {20, 'Y'}, {18, '?'}}},
    {"live and bounded, not live-and-bounded: unbounded",
     false,
     {{18, 'N'}},
     16,
     'Y',
     {"The net is live.", "The net has no dead transitions at the initial marking.",
      "The net has no dead reachable states.", "The net is live, if dead transitions are ignored.",
      "The net is not bounded.", "The net is not structurally bounded.",
      "The net is not covered by semipositive P-invariants.", "The net is not safe."},
     {{9, 'N'}, {19, '?'}}},
    {"live-ignoring-dead without dead transitions",
     false,
     {{14, 'N'}},
     17,
     'Y',
     {"The net is live, if dead transitions are ignored.", "The net is live.",
      "The net has no dead reachable states."},
     {{16, 'Y'}}},
    {"not live-ignoring-dead",
     false,
     {},
     17,
     'N',
     {"The net is not live, if dead transitions are ignored.", "The net is not live.",
      "The net is not live and bounded at the same state."},
     {{16, 'N'}, {18, 'N'}}},
    {"live and bounded",
     false,
     {},
     18,
     'Y',
     {"The net is live and bounded at the same state.", "The net is live.",
      "The net has no dead transitions at the initial marking.",
      "The net has no dead reachable states.", "The net is live, if dead transitions are ignored.",
      "The net is bounded.", "The net is covered by semipositive T-invariants."},
     {{16, 'Y'}, {9, 'Y'}, {8, 'Y'}}},
    {"not live-and-bounded but bounded",
     false,
     {{9, 'Y'}},
     18,
     'N',
     {"The net is not live and bounded at the same state.", "The net is not live."},
     {{16, 'N'}}},
    {"safe is bounded",
     false,
     {},
     27,
     'Y',
     {"The net is safe.", "The net is bounded."},
     {{9, 'Y'}}},
    {"a clean trap", false, {}, 25, 'N', {"The net has a nonempty clean trap."}, {{25, 'N'}}},
    {"no clean trap", false, {}, 25, 'Y', {"The net has no nonempty clean trap."}, {{25, 'Y'}}},
    {"the internal entry writes nothing", false, {}, 21, 'Y', {}, {{21, 'Y'}}},
    {"entries without a name write nothing", false, {}, 39, 'N', {}, {{39, 'N'}}},
    {"sources and sinks",
     false,
     {},
     5,
     'N',
     {"The net has no places without pre-transition but with post-transition."},
     {{5, 'N'}}},
    {"the same value again", false, {{9, 'Y'}}, 9, 'Y', {}, {{9, 'Y'}, {10, '?'}}},
};

TEST(PropertyTable, DerivationRules) {
  for (const DeriveCase& c : kDeriveCases) {
    // A failed EXPECT does not stop the loop, so the row's name has to be attached to the
    // messages.
    SCOPED_TRACE(c.name);
    Table t(c.coloured);
    for (auto [e, v] : c.before) t.Set(e, v);
    // Drops the sentences of the preparation, so that the comparison sees the text of the one call
    // below.
    t.Written();
    t.Set(c.entry, c.value);
    EXPECT_EQ(Sentences(t.Written()), c.sentences);
    EXPECT_EQ(t.table.Get(c.entry), c.value);
    for (auto [e, v] : c.entries) EXPECT_EQ(t.table.Get(e), v) << "entry " << e;
  }
}

// The message comes first, then all goes on as for a new value: the sentence for 9 and the
// conclusions from it, of which entry 27 is checked.
TEST(PropertyTable, ContradictionIsReportedAndTheNewValueWins) {
  struct Case {
    bool timed;
    const char* message;
  };
  for (const Case& c : {Case{false, "Inconsistency: Reset of property 9 Y->N."},
                        Case{true,
                             "Reset of property 9 Y->N (maybe because time assignment has "
                             "changed)."}}) {
    Table t(false, c.timed);
    t.Set(9, 'Y');
    t.Written();
    t.Set(9, 'N');
    const std::vector<std::string> lines = Sentences(t.Written());
    // Has to be an ASSERT, because the next checks index two lines and reading past a shorter
    // vector is undefined. More lines may follow, since the conclusions write sentences too.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(lines[1], "The net is not bounded.");
    EXPECT_EQ(t.table.Get(9), 'N');
    EXPECT_EQ(t.table.Get(27), 'N');
  }
}

// SetUnknown puts the status back to '?' and keeps 9 at 'Y'; ResetEntries clears the entries and
// keeps the status at 'C'. The part that must survive holds a value other than '?' each time, so
// an accidental clearing shows.
TEST(PropertyTable, StatusAndResetLeaveEachOther) {
  Table t;
  EXPECT_EQ(t.table.Status(), '?');
  t.Set(9, 'Y');
  t.table.SetStatus('+');
  t.table.SetUnknown();
  EXPECT_EQ(t.table.Status(), '?');
  EXPECT_EQ(t.table.Get(9), 'Y');
  t.table.SetStatus('C');
  t.table.ResetEntries();
  EXPECT_EQ(t.table.Status(), 'C');
  // Starts at 1 because index 0 is the status, which is not '?' here.
  for (int e = 1; e < prop::Count; ++e) EXPECT_EQ(t.table.Get(e), '?');
}

// SetEntryUnknown takes the old value away, so the later 'N' meets '?' and not a contradicting
// 'Y'.
TEST(PropertyTable, AnEntryMadeUnknownTakesANewValueWithoutAReset) {
  Table t;
  t.Set(13, 'Y');
  t.table.SetStatus('+');
  t.table.SetEntryUnknown(13);
  t.table.SetEntryUnknown(0);  // the status is not an entry of its own
  t.table.SetEntryUnknown(48);
  EXPECT_EQ(t.table.Get(13), '?');
  EXPECT_EQ(t.table.Status(), '+');
  t.Written();
  t.Set(13, 'N');
  // The whole list is compared, so a reset message in front of the sentence would fail here.
  EXPECT_EQ(Sentences(t.Written()),
            std::vector<std::string>{"The net has no bad reachable states."});
}

TEST(PropertyTable, ShowProperties) {
  struct Case {
    bool coloured;
    bool secondRow;
    std::vector<std::string> lines;
  };
  // Eighteen columns of four characters, 72 in all, in the order of entries 1 to 18.
  const std::string head =
      "SCV SCF Ft0 tF0 Fp0 pF0 CPI CTI  B  SB  REV DSt BSt DTr DCF  L   LV L&B ";
  // Of these entries the test sets just 1, yet columns 9 and 10 show 'Y' too: subconservative
  // gives structurally bounded, and that gives bounded.
  std::string row18 = " Y   ?   ?   ?   ?   ?   ?   ?   Y   Y   ?   ?   ?   ?   ?   ?   ?   ?  ";
  // A coloured net adds two columns for entries 19 and 20, so its row has 72 + 8 = 80 characters.
  const Case cases[] = {
      {false, false, {head, row18}},
      {true, false, {head + "WL  CL", row18 + " ?   ?  "}},
      {false, true, {head, row18}},
  };
  for (const Case& c : cases) {
    Table t(c.coloured);
    t.Set(1, 'Y');
    t.Set(21, 'Y');
    t.Written();
    t.table.ShowProperties(t.dlg, t.options, c.secondRow, true);
    std::string text = t.Written();
    std::vector<std::string> lines;
    std::string line;
    // Splits by hand instead of with Sentences, because blank lines have to be counted here.
    for (char ch : text) {
      if (ch == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (ch != '\r') {
        line += ch;
      }
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.lines[0]);
    EXPECT_EQ(lines[1], c.lines[1]);
    if (c.secondRow) {
      ASSERT_EQ(lines.size(), 3u);
      // The 'Y' is entry 21, set above; the row is twenty columns of four characters wide.
      EXPECT_EQ(lines[2].substr(0, 8), " Y   ?  ");
      EXPECT_EQ(lines[2].size(), 80u);
    } else {
      EXPECT_EQ(lines.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace tirm
