// The audio output over a sound device: a thread of its own, started when
// the first element is scheduled, renders the scheduled elements as a square
// wave and silences into the device, which it opens at the first element and
// closes again (unloading its library) after a few idle seconds. Where the
// device does not open, or goes away, or no thread can be started, the
// output stays silent for the rest of the run; the schedule keeps the timing.
//
// The thread that schedules never waits on the audio thread without a bound:
// it only queues elements and wakes the thread, and stop() waits a bounded
// time for the thread to end, then leaves it behind (a device call that never
// returns, such as a sound server that stopped answering, holds only it).
// The program runs it in its sound player process (sound_process.h).
#pragma once

#include <memory>
#include <thread>
#include <utility>

#include "console/audio_output.h"
#include "console/clock.h"
#include "terminal/pcm_device.h"

namespace hv {

class PcmOutput : public AudioOutput {
 public:
  struct Timing {
    Duration idleClose = std::chrono::seconds(2);  // idle time after which the device closes
    Duration stopWait = std::chrono::seconds(1);   // how long stop() waits for the thread
  };

  PcmOutput(std::unique_ptr<PcmDevice> device, Timing timing);
  explicit PcmOutput(std::unique_ptr<PcmDevice> device) : PcmOutput(std::move(device), Timing{}) {}
  // Stops the thread as stop() does.
  ~PcmOutput() override;
  PcmOutput(const PcmOutput&) = delete;
  PcmOutput& operator=(const PcmOutput&) = delete;

  // Hands an element to the audio thread, starting it at the first element.
  void schedule(const SoundElement& element, Time start) override;
  // Forgets the elements not yet rendered and has the thread drop what the device holds.
  void cutOff() override;
  // Ends the audio thread: drops what the device holds, closes it and waits
  // at most Timing::stopWait; false when the thread did not end in time and
  // was left behind, still inside the device.
  bool stop();
  // Whether the output has gone silent for the run (no device, or no thread).
  bool silent() const;

 private:
  struct Shared;
  void startThread();

  std::shared_ptr<Shared> shared_;  // shared with the thread, which may outlive the output
  std::thread thread_;
  bool started_ = false;
};

}  // namespace hv
