#pragma once
// The operations behind the editor's change menu. Nodes are chosen with
// AskNode (with coloured tokens a coloured node and one of its colours).

#include "editor/Editor.h"

namespace tirm {

// "Insert an Arc:": sets the multiplicity of an arc (0 removes it); with
// coloured tokens the coloured arc dialogue of one coloured transition.
void ChangeArc(Editor& ed);
// Deletes and inserts condition arcs of one transition.
void ChangeConditions(Editor& ed);
// Deletes and inserts signal arcs into one transition.
void ChangeSignals(Editor& ed);
// Switches a transition's signal composition.
void ChangeSignalHandling(Editor& ed);
// Toggles the greedy flags of transitions.
void ChangeGreediness(Editor& ed);

enum class ValueKind { Priority, InitialTime, TokenLoad };
// Priorities, initial clock positions or token loads, from a file or typed.
void ChangeValues(Editor& ed, ValueKind kind);

// Net number, node numbers, spans and renumbering.
void ChangeNumbers(Editor& ed);
// The names of the net, its nodes and colours.
void ChangeNames(Editor& ed);

// A name as the net files can hold it: a blank inside the name (before its
// last character that is not a blank) would end it when the file is read
// back, so it becomes '_'.
Name StorableName(Name name);

}  // namespace tirm
