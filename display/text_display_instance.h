// The one display object of the program and the construction it goes through.
#pragma once

#include <cstdio>

#include "display/text_display.h"

// Zero-fills the object, then builds palette and lookup table, printing
// "Init colors...\n" and "Init LUT...\n" on progress as it goes.
// The object is ~170 KB: give it static or heap storage, not the stack.
void initTextDisplay(TextDisplay& display, std::FILE* progress = stdout);

// The program's display, constructed on the first call (so a run that only
// prints its usage or version never builds the tables; that call's progress
// gets the lines) and never destroyed.
TextDisplay& textDisplay(std::FILE* progress = stdout);
