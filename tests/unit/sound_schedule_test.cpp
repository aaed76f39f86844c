// The sound queue as a schedule: when appended elements start, the waiting
// tones, the time left, idle, the settle moment of the game's tunes and the
// moment a full queue has room again.
#include "console/sound_schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace hv {
namespace {

using std::chrono::milliseconds;
using std::chrono::microseconds;

constexpr std::string_view kIntroTune = "O3E4G4B4B4B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";
constexpr std::string_view kWinTune = "O4D4D2O3B4B2B4A4O4C4O3B4A4G2A4B4G4E4G4A4F+4E4D4E2";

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
  for (const Case& c : {Case{kIntroTune, microseconds(9'937'500)}, Case{kWinTune, microseconds(10'937'500)}}) {
    SoundSchedule schedule;
    appendTune(schedule, c.tune, Time::zero());
    const Time at = schedule.settledAt(Time::zero());
    expectSettlesJustBefore(schedule, at, c.toneEnd);
    // Asked again later, the answer is the same moment.
    EXPECT_EQ(schedule.settledAt(milliseconds(5000)), at);
    // In the silence after that tone, the silence is what must reach its last step.
    EXPECT_EQ(schedule.settledAt(c.toneEnd + milliseconds(30)),
              c.toneEnd + microseconds(62'500) - kPlayerStep + Duration(1));
  }
}

TEST(SoundSchedule, TuneStartedLateSettlesLate) {
  SoundSchedule schedule;
  appendTune(schedule, kIntroTune, milliseconds(1234));
  expectSettlesJustBefore(schedule, schedule.settledAt(milliseconds(1234)), milliseconds(1234) + microseconds(9'937'500));
}

TEST(SoundSchedule, WaitingTonesCountTonesOnly) {
  SoundSchedule schedule;
  appendTune(schedule, "O4D4D2O3B4", Time::zero());
  // D sounds; D and B wait, the three silences do not count.
  EXPECT_EQ(schedule.waitingTones(Time::zero()), 2u);
  EXPECT_EQ(schedule.waitingTones(microseconds(437'500)), 2u);  // in the first silence
  EXPECT_EQ(schedule.waitingTones(milliseconds(500)), 1u);      // the second D has started
  EXPECT_EQ(schedule.waitingTones(milliseconds(1500)), 0u);
  EXPECT_EQ(schedule.queued(Time::zero()), 6u);
  EXPECT_EQ(schedule.queued(milliseconds(1500)), 2u);
}

TEST(SoundSchedule, TimeLeftOfTheSoundingElement) {
  SoundSchedule schedule;
  appendTune(schedule, "O4D4D2O3B4", Time::zero());
  EXPECT_EQ(schedule.timeLeft(milliseconds(100)), microseconds(337'500));
  EXPECT_EQ(schedule.timeLeft(microseconds(437'500)), milliseconds(62) + microseconds(500));  // the silence
  EXPECT_EQ(schedule.timeLeft(milliseconds(2000)), Duration::zero());
}

TEST(SoundSchedule, ToneAppendedWhileAnotherSoundsStartsAtItsEnd) {
  SoundSchedule schedule;
  EXPECT_EQ(schedule.append(SoundElement{800, 66}, Time::zero()).start, Time::zero());
  // The game waits for the first tone's last step before it asks for the next.
  const Time settled = schedule.settledAt(Time::zero());
  expectSettlesJustBefore(schedule, settled, milliseconds(165));
  const auto& second = schedule.append(SoundElement{1000, 66}, settled);
  EXPECT_EQ(second.start, milliseconds(165));
  EXPECT_EQ(second.end, milliseconds(330));
  // After the queue has gone idle, a tone starts when it is appended.
  EXPECT_EQ(schedule.append(SoundElement{1200, 220}, milliseconds(900)).start, milliseconds(900));
}

TEST(SoundSchedule, IdleIncludesTheLastSilence) {
  SoundSchedule schedule;
  EXPECT_TRUE(schedule.idle(Time::zero()));
  EXPECT_EQ(schedule.idleAt(milliseconds(7)), milliseconds(7));
  appendTune(schedule, kIntroTune, Time::zero());
  EXPECT_EQ(schedule.idleAt(Time::zero()), milliseconds(11'000));
  EXPECT_EQ(schedule.idleAt(milliseconds(10'900)), milliseconds(11'000));  // after the last tone, in its silence
  EXPECT_FALSE(schedule.idle(milliseconds(11'000) - Duration(1)));
  EXPECT_TRUE(schedule.idle(milliseconds(11'000)));
}

TEST(SoundSchedule, FullQueueHasRoomWhenItsFirstElementEnds) {
  SoundSchedule schedule;
  for (std::size_t i = 0; i + 1 < kQueueCapacity; ++i) {
    schedule.append(SoundElement{440, 4}, Time::zero());  // 10 ms each
  }
  EXPECT_EQ(schedule.roomAt(Time::zero()), Time::zero());
  schedule.append(SoundElement{0, 4}, Time::zero());
  EXPECT_EQ(schedule.roomAt(Time::zero()), milliseconds(10));
  EXPECT_EQ(schedule.roomAt(milliseconds(3)), milliseconds(10));
  EXPECT_EQ(schedule.roomAt(milliseconds(10)), milliseconds(10));
  // Discarding what has ended changes none of the answers.
  schedule.discardEnded(milliseconds(25));
  EXPECT_EQ(schedule.queued(milliseconds(25)), kQueueCapacity - 2);
  EXPECT_EQ(schedule.idleAt(milliseconds(25)), milliseconds(640));
  EXPECT_EQ(schedule.append(SoundElement{440, 4}, milliseconds(25)).start, milliseconds(640));
}

TEST(SoundSchedule, ClearedScheduleIsIdleAndSettled) {
  SoundSchedule schedule;
  appendTune(schedule, kWinTune, Time::zero());
  schedule.clear();
  EXPECT_TRUE(schedule.idle(milliseconds(1)));
  EXPECT_EQ(schedule.settledAt(milliseconds(1)), milliseconds(1));
  EXPECT_EQ(schedule.append(SoundElement{100, 220}, milliseconds(2)).start, milliseconds(2));
}

}  // namespace
}  // namespace hv
