// The game played again over the fake terminal: see game_model.h.
#include "game_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/fake_terminal.h"
#include "support/game_harness.h"

namespace hv::bench {

namespace {

// Longer than the longer tune (12 s): each step finds the game waiting for
// it with every sound over, as the benchmark's own pacing does.
constexpr Duration kStepPause = std::chrono::seconds(15);

double msBetween(Time from, Time to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

std::string trimmedRow(const Screen& screen, int row) {
  std::string text = screen.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

GameModel modelRun(const std::string& title, int verse, const std::vector<Step>& steps) {
  test::GameHarness harness(title);
  harness.verses.verses = {verse};
  for (const Step& step : steps) harness.terminal.typeAfter(step.atOnce ? Duration::zero() : kStepPause, step.keys);
  try {
    harness.run();
  } catch (const test::ScriptExhausted&) {
    throw std::runtime_error("the keys of the run did not lead the model of the game to its end");
  }
  const auto& frames = harness.terminal.frames;
  if (frames.empty()) throw std::runtime_error("the model of the game showed nothing");
  GameModel model;
  const Time titleAt = frames.front().at;
  for (int row = 1; row <= 22; ++row) model.titleRows.push_back(trimmedRow(frames.front().screen, row));
  for (const auto& scheduled : harness.audio.scheduled) {
    model.sounds.push_back({scheduled.element, msBetween(titleAt, scheduled.start)});
  }

  const auto* level = harness.terminal.firstFrameShowing(14, "SELECT LEVEL");
  if (level == nullptr) throw std::runtime_error("the model never showed the level prompt");
  model.introHoldMs = msBetween(titleAt, level->at);

  // A sound is a chain of elements, each starting where the one before it ends.
  auto chainEnd = [&](std::size_t first) {
    std::size_t last = first;
    while (last + 1 < model.sounds.size() &&
           std::abs(model.sounds[last + 1].startMs - model.sounds[last].endMs()) < 0.01) {
      ++last;
    }
    return last;
  };
  // The sound that starts with a screen (or within half a second of it): how long it goes on after the screen.
  auto soundAfter = [&](double atMs) {
    for (std::size_t i = 0; i < model.sounds.size(); ++i) {
      if (model.sounds[i].startMs >= atMs - 1000.0 && model.sounds[i].startMs <= atMs + 500.0) {
        return model.sounds[chainEnd(i)].endMs() - atMs;
      }
    }
    return 0.0;
  };
  if (!model.sounds.empty()) {
    model.introElements = chainEnd(0) + 1;
    model.introEndMs = model.sounds[model.introElements - 1].endMs();
  }
  for (const auto& frame : frames) {
    if (trimmedRow(frame.screen, 20).rfind(std::string(27, ' ') + "CORRECT!", 0) == 0 &&
        frame.screen.rowText(22).find("PRESS SPACE BAR TO CONTINUE") != std::string::npos) {
      model.hitSoundAfterMs = soundAfter(msBetween(titleAt, frame.at));
      break;
    }
  }
  const auto* win = harness.terminal.firstFrameShowing(22, "CONGRATULATIONS!");
  if (win != nullptr) {
    const auto* again = harness.terminal.lastFrameShowing(22, "WOULD YOU LIKE TO PLAY AGAIN?");
    if (again != nullptr) {
      // The first frame after the win that shows the prompt.
      for (const auto& frame : frames) {
        if (frame.at >= win->at &&
            frame.screen.rowText(22).find("WOULD YOU LIKE TO PLAY AGAIN?") != std::string::npos) {
          model.winHoldMs = msBetween(win->at, frame.at);
          break;
        }
      }
    }
    model.winSoundAfterMs = soundAfter(msBetween(titleAt, win->at));
  }
  return model;
}

std::vector<ScheduledSound> modelTones(const GameModel& model) {
  std::vector<ScheduledSound> result;
  std::copy_if(model.sounds.begin(), model.sounds.end(), std::back_inserter(result),
               [](const ScheduledSound& s) { return s.element.frequencyHz != 0; });
  return result;
}

}  // namespace hv::bench
