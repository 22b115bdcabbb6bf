#pragma once
// The model checking options, kept for the whole program run, and their
// dialogue.

#include "ctl/Proofs.h"

namespace tirm {

class Dialogue;

// Shows the options on the terminal, asks "Reset options" and takes the
// letters; on no the options are written to the current output as well.
// totalChangeable: the total option is shown and may be changed.
void ModelCheckingOptionsDialogue(Dialogue& dlg, ModelCheckingOptions& options,
                                  bool totalChangeable);

}  // namespace tirm
