#pragma once
// One session: the dialogue, the options, the net and its property table,
// built in main.cpp (or by a test) and handed down by reference.

#include <filesystem>

#include "net/Net.h"
#include "netio/Options.h"
#include "shell/Dialogue.h"
#include "statespace/PropertyTable.h"
#include "statespace/Symmetries.h"

namespace tirm {

struct Session {
  Session(Console& console, std::filesystem::path workDir) : dlg(console, std::move(workDir)) {}

  Dialogue dlg;
  NetOptions options;
  Net net;
  PropertyTable properties;
  // The symmetries of the net, kept until the net changes.
  SymmetryGroup symmetries;
};

// Runs the whole session from start-up to quit; returns the exit status.
int RunSession(Session& session);

// The subsystems reached from the main menu, each in a file of its own.
// The net-present check before firing and analysing: reads a net when the net
// is empty; true when the net can be used (SessionNet.cpp).
bool NetPresentCheck(Session& session);
// Quit's "Forget the net" and the writing of the net (SessionNet.cpp).
void ForgetOrWriteNet(Session& session);
// Main menu E, F, A (SessionEdit.cpp, SessionFire.cpp, SessionAnalyse.cpp).
void RunEditor(Session& session);
void RunFiring(Session& session);
void RunAnalysis(Session& session);

}  // namespace tirm
