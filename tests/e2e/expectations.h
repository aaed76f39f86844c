// Expectations shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include "pty_session.h"

namespace hv::e2e {

// Expects the program to have handed the terminal back as it found it: the
// same modes (echo, canonical input, signals), the cursor shown and the
// normal screen back.
inline void expectTerminalRestored(const PtySession& session) {
  const termios before = session.initialModes();
  const termios after = session.terminalModes();
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo";
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "canonical input";
  EXPECT_NE(after.c_lflag & ISIG, 0u) << "signal keys";
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_FALSE(session.altScreen());
}

}  // namespace hv::e2e
