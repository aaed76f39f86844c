// A long run: 1,000 puzzles in one game, won and lost in turn, through the
// fake terminal. The run ends normally, and neither the stack nor the heap
// grows from puzzle to puzzle: both are measured each time the game waits,
// after 10 puzzles and after 1,000.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>

#include "support/game_harness.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HIDDENVERSE_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HIDDENVERSE_OWN_MALLOC 0
#endif
#endif
#ifndef HIDDENVERSE_OWN_MALLOC
#define HIDDENVERSE_OWN_MALLOC 1
#endif

namespace hv::test {
namespace {

constexpr int kPuzzles = 1000;
constexpr int kEarly = 10;

// Scripts one puzzle from the level screen to the play-again answer: an even
// puzzle is won at level 1, an odd one lost at level 3 by three wrong guesses.
void typePuzzle(FakeTerminal& terminal, int puzzle) {
  if (puzzle % 2 == 0) {
    terminal.type("1\r").type("B\r").type("Faith without works is dead\r").type("x");
  } else {
    terminal.type("3\r");
    for (int guess = 0; guess < 3; ++guess) terminal.type("B\rFaith without works\r ");
  }
  terminal.type("Y\r");
}

// What the game holds at one wait: the lowest stack frame seen so far and the heap in use.
struct Sample {
  std::uintptr_t lowestFrame = 0;
  std::size_t heapInUse = 0;
};

TEST(ManyPuzzles, AThousandPuzzlesKeepTheStackAndTheHeapFlat) {
  GameHarness h;
  int typed = 0;
  std::uintptr_t lowestFrame = UINTPTR_MAX;
  Sample early;
  Sample late;
  // The script is typed one puzzle at a time, whenever the game has read all
  // of it, and the records of the fake terminal are dropped at every wait:
  // the harness itself then holds as much after 1,000 puzzles as after 10.
  h.terminal.onWait = [&] {
    lowestFrame = std::min(lowestFrame, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    h.terminal.frames.clear();
    h.terminal.frames.shrink_to_fit();
    h.audio.scheduled.clear();
    h.audio.scheduled.shrink_to_fit();
    h.terminal.bells.clear();
    h.terminal.bells.shrink_to_fit();
    if (h.terminal.keysLeft() > 0) return;
    if (typed == kEarly || typed == kPuzzles) {
      (typed == kEarly ? early : late) = Sample{lowestFrame, mallinfo2().uordblks};
    }
    if (typed == kPuzzles) {
      h.terminal.press(Key::of(KeyCode::F1)).type("\r");
    } else {
      typePuzzle(h.terminal, typed);
    }
    ++typed;
  };

  const ProgramEnd end = h.run();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(h.terminal.keysLeft(), 0u);
  EXPECT_EQ(typed, kPuzzles + 1);
  EXPECT_EQ(h.verses.seeds, kPuzzles);
  ASSERT_NE(early.lowestFrame, 0u);
  ASSERT_NE(late.lowestFrame, 0u);
  EXPECT_LE(early.lowestFrame - late.lowestFrame, 256u) << "the stack grew over the puzzles";
  if (HIDDENVERSE_OWN_MALLOC) {
    EXPECT_LE(late.heapInUse, early.heapInUse + 4096)
        << "the heap grew from " << early.heapInUse << " to " << late.heapInUse << " bytes";
  }
}

}  // namespace
}  // namespace hv::test
