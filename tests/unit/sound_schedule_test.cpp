// The sound queue as a schedule: when appended elements start, the waiting
// tones, the time left, idle, the settle moment of the game's tunes and the
// moment a full queue has room again.
#include "console/sound_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace hv {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr std::string_view kIntroTune = "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";
constexpr std::string_view kWinTune = "O4D4D2O3B4B2B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";

// The schedule's times are instants of the game's clock, its lengths durations:
// an instant and a length add up to an instant, two instants do not add.
template <typename A, typename B>
concept Addable = requires(A a, B b) {
  a + b;
};
static_assert(Addable<Time, Duration> && Addable<Duration, Duration>);
static_assert(!Addable<Time, Time>);
static_assert(std::is_same_v<decltype(Time{} - Time{}), Duration>);

// The instant `n` milliseconds, or microseconds, after the clock's epoch.
constexpr Time msAt(std::int64_t n) { return Time{milliseconds(n)}; }
constexpr Time usAt(std::int64_t n) { return Time{microseconds(n)}; }

// Appends every element of a tune at `now`, as playMusic does on a queue with room.
void appendTune(SoundSchedule& schedule, std::string_view notation, Time now) {
  int octave = 4;
  const auto tune = parseMusic(notation, octave);
  ASSERT_TRUE(tune);
  for (const SoundElement& element : *tune) {
    schedule.append(element, now);
  }
}

// Checks that `at` is the first settled moment: it lies within one player step before `toneEnd`.
void expectSettlesJustBefore(const SoundSchedule& schedule, Time at, Time toneEnd) {
  EXPECT_LE(at, toneEnd);
  EXPECT_GT(at, toneEnd - kPlayerStep);
  EXPECT_TRUE(schedule.settled(at));
  EXPECT_FALSE(schedule.settled(at - Duration(1)));
}

TEST(SoundSchedule, GameTunesSettleAtTheEndOfTheSecondToLastTone) {
  struct Case {
    std::string_view tune;
    Time toneEnd;
  };
  for (const Case& c : {Case{kIntroTune, usAt(9'937'500)}, Case{kWinTune, usAt(10'937'500)}}) {
    SoundSchedule schedule;
    appendTune(schedule, c.tune, Time{});
    const Time at = schedule.settledAt(Time{});
    expectSettlesJustBefore(schedule, at, c.toneEnd);
    // Asked again later, the answer is the same moment.
    EXPECT_EQ(schedule.settledAt(msAt(5000)), at);
    // In the silence after that tone, the silence is what must reach its last step.
    EXPECT_EQ(schedule.settledAt(c.toneEnd + milliseconds(30)),
              c.toneEnd + microseconds(62'500) - kPlayerStep + Duration(1));
  }
}

TEST(SoundSchedule, TuneStartedLateSettlesLate) {
  SoundSchedule schedule;
  appendTune(schedule, kIntroTune, msAt(1234));
  expectSettlesJustBefore(schedule, schedule.settledAt(msAt(1234)), msAt(1234) + microseconds(9'937'500));
}

TEST(SoundSchedule, WaitingTonesCountTonesOnly) {
  SoundSchedule schedule;
  appendTune(schedule, "O4D4D2O3B4", Time{});
  // D sounds; D and B wait, the three silences do not count.
  EXPECT_EQ(schedule.waitingTones(Time{}), 2u);
  EXPECT_EQ(schedule.waitingTones(usAt(437'500)), 2u);  // in the first silence
  EXPECT_EQ(schedule.waitingTones(msAt(500)), 1u);      // the second D has started
  EXPECT_EQ(schedule.waitingTones(msAt(1500)), 0u);
  EXPECT_EQ(schedule.queued(Time{}), 6u);
  EXPECT_EQ(schedule.queued(msAt(1500)), 2u);
}

TEST(SoundSchedule, TimeLeftOfTheSoundingElement) {
  SoundSchedule schedule;
  appendTune(schedule, "O4D4D2O3B4", Time{});
  EXPECT_EQ(schedule.timeLeft(msAt(100)), microseconds(337'500));
  EXPECT_EQ(schedule.timeLeft(usAt(437'500)), milliseconds(62) + microseconds(500));  // the silence
  EXPECT_EQ(schedule.timeLeft(msAt(2000)), Duration::zero());
}

TEST(SoundSchedule, ToneAppendedWhileAnotherSoundsStartsAtItsEnd) {
  SoundSchedule schedule;
  EXPECT_EQ(schedule.append(SoundElement{800, 66}, Time{}).start, Time{});
  // The game waits for the first tone's last step before it asks for the next.
  const Time settled = schedule.settledAt(Time{});
  expectSettlesJustBefore(schedule, settled, msAt(165));
  const auto& second = schedule.append(SoundElement{1000, 66}, settled);
  EXPECT_EQ(second.start, msAt(165));
  EXPECT_EQ(second.end, msAt(330));
  // After the queue has gone idle, a tone starts when it is appended.
  EXPECT_EQ(schedule.append(SoundElement{1200, 220}, msAt(900)).start, msAt(900));
}

TEST(SoundSchedule, IdleIncludesTheLastSilence) {
  SoundSchedule schedule;
  EXPECT_TRUE(schedule.idle(Time{}));
  EXPECT_EQ(schedule.idleAt(msAt(7)), msAt(7));
  appendTune(schedule, kIntroTune, Time{});
  EXPECT_EQ(schedule.idleAt(Time{}), msAt(11'000));
  EXPECT_EQ(schedule.idleAt(msAt(10'900)), msAt(11'000));  // after the last tone, in its silence
  EXPECT_FALSE(schedule.idle(msAt(11'000) - Duration(1)));
  EXPECT_TRUE(schedule.idle(msAt(11'000)));
}

TEST(SoundSchedule, FullQueueHasRoomWhenItsFirstElementEnds) {
  SoundSchedule schedule;
  for (std::size_t i = 0; i + 1 < kQueueCapacity; ++i) {
    schedule.append(SoundElement{440, 4}, Time{});  // 10 ms each
  }
  EXPECT_EQ(schedule.roomAt(Time{}), Time{});
  schedule.append(SoundElement{0, 4}, Time{});
  EXPECT_EQ(schedule.roomAt(Time{}), msAt(10));
  EXPECT_EQ(schedule.roomAt(msAt(3)), msAt(10));
  EXPECT_EQ(schedule.roomAt(msAt(10)), msAt(10));
  // Discarding what has ended changes none of the answers.
  schedule.discardEnded(msAt(25));
  EXPECT_EQ(schedule.queued(msAt(25)), kQueueCapacity - 2);
  EXPECT_EQ(schedule.idleAt(msAt(25)), msAt(640));
  EXPECT_EQ(schedule.append(SoundElement{440, 4}, msAt(25)).start, msAt(640));
}

TEST(SoundSchedule, ClearedScheduleIsIdleAndSettled) {
  SoundSchedule schedule;
  appendTune(schedule, kWinTune, Time{});
  schedule.clear();
  EXPECT_TRUE(schedule.idle(msAt(1)));
  EXPECT_EQ(schedule.settledAt(msAt(1)), msAt(1));
  EXPECT_EQ(schedule.append(SoundElement{100, 220}, msAt(2)).start, msAt(2));
}

}  // namespace
}  // namespace hv
