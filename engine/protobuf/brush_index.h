#pragma once

#include "engine/protobuf/BrushModel.pb.h"

// Rules the brush index ("brushes", one BrushPkgsPc) carries for its readers.

// The eraser twin of a brush: a copy with `eraser` set and `transmit` cleared.
Brush eraserTwinOf(const Brush& brush);

// Brings a package stored in the older form (brushesUser not empty) to the
// current form: slot i takes entry i of brushesUser as `brush` and entry i of
// brushesDefault as `brushOri`, both with `eraser` cleared, the eraser twins
// are made from them, and the slot id is the id of the user entry; any slots
// in `brushes` are discarded and both older lists are emptied. Only as many
// slots are made as both lists have entries; unpaired entries are dropped
// (logged). A package in the current form is left alone. Returns whether the
// package was converted, so that the caller writes the index back.
bool upgradeBrushPackage(BrushPkgPc* package);

// upgradeBrushPackage on every package; returns how many were converted.
int upgradeBrushIndex(BrushPkgsPc* index);
