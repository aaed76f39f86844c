// The curses header, from wherever the build found it (ncursesw's own
// folder on Debian, the plain <curses.h> on a BSD or macOS): include this
// in place of <curses.h> (system/term.h for the terminfo functions too).
#pragma once

#include "terminal/system/features.h"

#include HIDDENVERSE_CURSES_HEADER
