// What the end-to-end tests share: the harness, the game's texts
// (texts.h), and the expectations and helpers that several tests use.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "pty_session.h"
#include "texts.h"

namespace hv::e2e {

// Whether the build runs under a sanitizer: its runtime needs room (shadow
// memory, descriptors, a process at exit) that the tests of limits leave none of.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// Whether the game was built with a sound player (not with
// -DHIDDENVERSE_ALSA=OFF, which builds one that is always silent), and what
// the cases that need one say when they skip.
#ifdef HIDDENVERSE_HAVE_ALSA
constexpr bool kSoundPlayer = true;
#else
constexpr bool kSoundPlayer = false;
#endif
constexpr std::string_view kNoSoundPlayer =
    "the game is built without sound (HIDDENVERSE_ALSA is OFF): no sound player";

// Expects the program to have handed the terminal back as it found it: the
// same modes (echo, canonical input, signals) on the output's terminal and
// the input's, the cursor shown and the normal screen back.
inline void expectTerminalRestored(const PtySession& session) {
  const termios before = session.initialModes();
  const termios after = session.terminalModes();
  EXPECT_NE(after.c_lflag & ECHO, 0u) << "echo";
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "canonical input";
  EXPECT_NE(after.c_lflag & ISIG, 0u) << "signal keys";
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // And the input's terminal, where it is another one.
  EXPECT_EQ(session.inputModes().c_lflag, session.initialInputModes().c_lflag);
  EXPECT_EQ(session.inputModes().c_iflag, session.initialInputModes().c_iflag);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_FALSE(session.altScreen());
}

// Expects the program to have ended of itself with exit status `code`, having
// said `message` on standard error, all of it ("" for nothing).
inline void expectExit(const PtySession& session, const std::optional<ExitStatus>& status, int code,
                       std::string_view message) {
  ASSERT_TRUE(status) << "still running; " << session.screenText();
  EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, code);
  EXPECT_EQ(session.standardError(), message);
}

// Ends the game from the level prompt as a player does with F1 (sent as
// `f1`, or as the emulator's own F1 when empty) and the answer that lets it
// act, and expects a clean exit: status 0, nothing on standard error.
inline void expectQuitWithF1(PtySession& session, std::string_view f1 = {}) {
  if (f1.empty()) {
    session.sendFunctionKey(1);
  } else {
    session.send(f1);
  }
  session.send("1\r");
  expectExit(session, session.waitForExit(), 0, "");
}

// Presses `key` at the "Hit any key" prompt until the program ends: keys
// typed during the report's short moment are discarded, and nothing on the
// screen tells when that moment is over. Nothing when it never ends.
inline std::optional<ExitStatus> pressKeyUntilExit(PtySession& session, std::string_view key = "x") {
  for (int attempt = 0; attempt < 40; ++attempt) {
    session.send(key);
    if (auto status = session.waitForExit(std::chrono::milliseconds(500))) return status;
  }
  return std::nullopt;
}

}  // namespace hv::e2e
