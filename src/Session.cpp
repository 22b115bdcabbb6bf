// The session: start-up, the main menu loop and quit.
#include "Session.h"

#include "netio/Colours.h"

#include <exception>
#include <new>

namespace tirm {

namespace {

constexpr char Backspace = 8;
constexpr std::string_view CommandFile = "COMMAND.vrk";

void Banner(Dialogue& dlg) {
  dlg.TermText(">>>>>>>>>>>  Welcome to the Quillon  T I R M  <<<<<<<<<<<", true);
  dlg.TermText("                  Signal-event net analysis workbench", true);
  dlg.TermText("Version 1.0, built " __DATE__, true);
}

// Offers the command file of the last session for replay; afterwards batch
// mode is on (with the recorded keys loaded) or off.
void OfferReplay(Dialogue& dlg) {
  TextFile file;
  if (!file.OpenRead(dlg.PathOf(CommandFile))) return;
  if (!dlg.AskYesNo("Same procedure as last time")) return;
  dlg.TermText("Reading command file", true);
  std::string keys;
  while (!file.AtEnd() && keys.size() < CommandBuffer::Capacity) keys.push_back(file.ReadChar());
  dlg.Commands().LoadForReplay(std::move(keys));
  dlg.TermText("To leave batch mode, type <H> !", true);
}

void OpenSessionReport(Dialogue& dlg) {
  dlg.OpenCategoryFile(false, true, CatSessionReport + AskNot);
}

void StartUp(Session& s) {
  s.options.LoadOptions(s.dlg);
  s.dlg.EnableTerminal(true);
  Banner(s.dlg);
  OfferReplay(s.dlg);
  if (s.dlg.BatchMode()) {
    s.options.ReplayOptions(s.dlg);
  } else {
    s.options.RecordOptions(s.dlg);
  }
  s.dlg.TermText(std::string(71, Backspace));
  s.dlg.TermText(std::string(71, ' '));
  OpenSessionReport(s.dlg);
  s.dlg.OutText("Quillon session report:");
  s.dlg.OutLn();
  s.options.ShowOptions(s.dlg);
}

void ShowMenu(Session& s) {
  bool old = s.dlg.RedirectToTerminal(true);
  s.options.ShowOptions(s.dlg);
  s.dlg.RedirectToTerminal(old);
  for (std::string_view line : {
           "Do You want to",
           "    edit ? .......................................E",
           "    fire ? .......................................F",
           "    analyse ? ....................................A",
           "    read the session report ? ....................S",
           "    delete the session report ? ..................D",
           "    change options ? .............................O",
           "    quit ? .......................................Q",
       })
    s.dlg.TermText(line, true);
  s.dlg.TermText(" choice > ");
}

char MenuChoice(Dialogue& dlg) {
  constexpr std::string_view offered = "DEAOQFS";
  for (;;) {
    char key = UpperLetter(static_cast<char>(dlg.ReadKey()));
    if (key != 0 && offered.find(key) != std::string_view::npos) {
      dlg.TermChar(key);
      dlg.TermLn();
      return key;
    }
  }
}

// Lists the session report on the terminal with paging; the pauses wait for
// real keys even in batch mode.
void ReadSessionReport(Dialogue& dlg) {
  dlg.CloseFiles(false, true);
  dlg.OpenCategoryFile(true, false, CatSessionReport + AskNot);
  dlg.SetPaging(true);
  bool batch = dlg.BatchMode();
  dlg.SetBatchMode(false);
  // Without a report file (the user chose the terminal) there is nothing to
  // list: reading the keyboard up to an end of file would never end.
  while (!dlg.InputIsTerminal()) {
    char c = dlg.ReadChar();
    if (c == 0) break;
    if (c == EOL) {
      dlg.OutLn();
      if (dlg.UserInterrupt()) break;
    } else {
      dlg.OutChar(c);
    }
  }
  dlg.SetBatchMode(batch);
  dlg.CloseFiles(true, true);
  dlg.SetPaging(false);
  dlg.TermLn();
}

void DeleteSessionReport(Dialogue& dlg) {
  dlg.CloseFiles(false, true);
  OpenSessionReport(dlg);
  dlg.OutText("TIRM session report (first part deleted):");
  dlg.OutLn();
}

// The net as the options dialogue sees it when the token type changes.
OptionsNetHooks NetHooks(Session& s) {
  OptionsNetHooks hooks;
  hooks.hasNodes = [&s] { return !s.net.Empty(); };
  hooks.hasColouredNodes = [&s] {
    return s.net.ColouredPlaceCount() + s.net.ColouredTransitionCount() > 0;
  };
  hooks.releaseColours = [&s] { s.net.ReleaseAggregates(); };
  hooks.foldNet = [&s] { FoldNet(s.dlg, s.net, s.options); };
  return hooks;
}

void ChangeOptions(Session& s) {
  s.options.OptionsDialogue(s.dlg, NetHooks(s));
  s.options.ShowOptions(s.dlg);
  s.properties.SetUnknown();
}

// Writes the recorded keys, all but the Y that answered the question.
void OfferSaveCommands(Dialogue& dlg) {
  if (!dlg.BatchMode() &&
      dlg.AskYesNo(JoinText("Save the commands to ", std::string(CommandFile)))) {
    dlg.OpenCategoryFile(false, true, CatCommands + AskNot);
    const std::string& keys = dlg.Commands().Keys();
    std::size_t count = keys.empty() ? 0 : keys.size() - 1;
    for (std::size_t i = 0; i < count; ++i) dlg.OutChar(keys[i]);
    dlg.CloseFiles(false, true);
  }
  dlg.SetBatchMode(false);
}

void Quit(Session& s) {
  ForgetOrWriteNet(s);
  s.options.SaveOptions(s.dlg);
  OfferSaveCommands(s.dlg);
  s.dlg.OutLn();
  s.dlg.OutText("End of Analyser session.");
  s.dlg.OutLn();
  s.dlg.CloseFiles(false, true);
}

// One choice of the main menu; false after quit.
bool Dispatch(Session& s, char choice) {
  switch (choice) {
    case 'E':
      RunEditor(s);
      s.properties.SetUnknown();
      break;
    case 'F':
      if (NetPresentCheck(s)) RunFiring(s);
      break;
    case 'A':
      if (NetPresentCheck(s)) RunAnalysis(s);
      break;
    case 'S':
      ReadSessionReport(s.dlg);
      s.dlg.PressAKey();
      break;
    case 'D':
      DeleteSessionReport(s.dlg);
      break;
    case 'O':
      ChangeOptions(s);
      break;
    case 'Q':
      Quit(s);
      return false;
    default:
      break;
  }
  return true;
}

void MainLoop(Session& s) {
  bool running = true;
  while (running) {
    ShowMenu(s);
    running = Dispatch(s, MenuChoice(s.dlg));
  }
}

}  // namespace

int RunSession(Session& s) {
  try {
    StartUp(s);
    MainLoop(s);
    return 0;
  } catch (const SessionEnd& end) {
    s.dlg.CloseAll();
    return end.status;
  } catch (const EndOfInput&) {
    s.dlg.CloseAll();
    return 1;
  } catch (const std::bad_alloc&) {
    s.dlg.BothText("HALT by Memory exhausted!", true);
    s.dlg.CloseAll();
    return 1;
  } catch (const std::exception& e) {
    // A fault that escaped its subsystem still ends with a complete report.
    s.dlg.BothText(JoinText("HALT by internal error: ", e.what()), true);
    s.dlg.CloseAll();
    return 1;
  }
}

}  // namespace tirm
