// The curses and terminfo headers, from wherever the build found them: include
// this in place of <curses.h> and <term.h>.
#pragma once

#include "terminal/system/curses.h"

#include HIDDENVERSE_TERM_HEADER
