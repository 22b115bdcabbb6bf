// The model checking options dialogue.
#include "ctl/CtlOptions.h"

#include <string>
#include <vector>

#include "shell/Dialogue.h"

namespace tirm {

namespace {

// Shows the model checking options as sentences and lets the user flip them by single letters. One
// table of lines with their letters feeds both the terminal and the output, so what is shown and
// what may be typed come from the same place. The dialogue shows, asks, takes letters and shows
// again until the user declines a reset; the letters act directly on the caller's options, so
// there is no way to cancel.
struct OptionLine {
  std::string text;
  char letter;
};

std::vector<OptionLine> OptionLines(const ModelCheckingOptions& o, bool totalChangeable) {
  const ModelCheckingOptions& p = o;
  std::vector<OptionLine> lines;
  if (totalChangeable)
    lines.push_back({o.total ? "     consider the structure as total "
                             : "     do not consider the structure as total ",
                     'T'});
  if (p.paths || p.trace) {
    lines.push_back({"     write a proof ", 'P'});
    lines.push_back({p.trace ? "     but not only witnesses and counterexamples "
                             : "     but only witnesses and counterexamples ",
                     'W'});
    // Left out while trace is set, in step with ApplyLetter, which refuses F then.
    if (p.paths && !p.trace)
      lines.push_back({p.topLevelOnly ? "     but only for the top level formula "
                                      : "     not only for the top level formula ",
                       'F'});
    lines.push_back(
        {p.separateFile ? "     to a separate file " : "     to the session file ", 'S'});
  } else {
    lines.push_back({"     do not write a proof ", 'P'});
  }
  return lines;
}

void ShowOptions(Dialogue& dlg, const ModelCheckingOptions& o, bool totalChangeable,
                 bool withLetters, bool toOutput) {
  constexpr std::size_t LetterColumn = 71;
  auto line = [&](const std::string& text) {
    if (toOutput) {
      dlg.OutText(text);
      dlg.OutLn();
    } else {
      dlg.TermText(text, true);
    }
  };
  line("Current model checking options are:");
  for (const OptionLine& l : OptionLines(o, totalChangeable)) {
    std::string text = l.text;
    if (withLetters) {
      // Dots fill the text to 70 characters so that the letter stands in column 71: the 19
      // characters of "     write a proof " get 51 dots. A longer text gets its letter directly
      // behind it.
      if (text.size() < LetterColumn - 1) text.append(LetterColumn - 1 - text.size(), '.');
      text.push_back(l.letter);
    }
    line(text);
  }
}

// One letter of the dialogue; false when it does nothing.
bool ApplyLetter(ModelCheckingOptions& o, bool totalChangeable, char letter) {
  ModelCheckingOptions& p = o;
  switch (letter) {
    case 'T':
      if (!totalChangeable) return false;
      o.total = !o.total;
      return true;
    case 'P':
      // Switching on starts from the smallest proof, the top level formula only; switching off
      // clears trace too, since either flag alone counts as writing a proof.
      if (p.paths || p.trace) {
        p.paths = false;
        p.trace = false;
      } else {
        p.paths = true;
        p.trace = false;
        p.topLevelOnly = true;
      }
      return true;
    case 'W':
      if (!p.paths) return false;
      p.trace = !p.trace;
      // The two flags move as opposites: a full proof is not limited to the top level, and leaving
      // it restores that limit.
      p.topLevelOnly = !p.trace;
      return true;
    case 'F':
      if (p.trace) return false;
      p.topLevelOnly = !p.topLevelOnly;
      return true;
    case 'S':
      p.separateFile = !p.separateFile;
      return true;
    default:
      return false;
  }
}

}  // namespace

void ModelCheckingOptionsDialogue(Dialogue& dlg, ModelCheckingOptions& options,
                                  bool totalChangeable) {
  for (;;) {
    ShowOptions(dlg, options, totalChangeable, false, false);
    if (!dlg.AskYesNo("Reset options")) {
      ShowOptions(dlg, options, totalChangeable, false, true);
      return;
    }
    ShowOptions(dlg, options, totalChangeable, true, false);
    dlg.TermText("Change options by typing the corresponding letters.", true);
    dlg.TermText(" change > ");
    for (;;) {
      const unsigned char key = dlg.ReadKey();
      const char letter = UpperLetter(static_cast<char>(key));
      if (key == static_cast<unsigned char>(EOL) || key == '\r' || key == '\n' || letter == 'Q')
        break;
      dlg.TermChar(static_cast<char>(key));
      // The key was echoed before it was tried, so a letter without effect is wiped from the
      // screen again.
      if (!ApplyLetter(options, totalChangeable, letter)) dlg.TermText("\b \b");
    }
    dlg.TermLn();
  }
}

}  // namespace tirm
