// The audio output of the program: a thread of its own renders the scheduled
// elements as a square wave and silences into an ALSA PCM that it opens at
// the first element and closes again after a few idle seconds. Where no PCM
// opens it stays silent for the rest of the run. Built only with ALSA.
#pragma once

#ifdef HIDDENVERSE_HAVE_ALSA

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "console/sound.h"

namespace hv {

class AlsaOutput final : public AudioOutput {
 public:
  AlsaOutput();
  ~AlsaOutput() override;
  AlsaOutput(const AlsaOutput&) = delete;
  AlsaOutput& operator=(const AlsaOutput&) = delete;

  // Hands an element to the audio thread.
  void schedule(const SoundElement& element, Time start) override;
  // Forgets the elements not yet rendered and has the thread drop what the device holds.
  void cutOff() override;

 private:
  struct Pending {
    SoundElement element;
    Time start;
  };

  // The audio thread: takes elements in order and renders them until stopped.
  void run();
  // Wakes the audio thread where it waits for room in the device.
  void wakeWriter();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> pending_;               // guarded by mutex_
  std::atomic<std::uint64_t> cutCount_{0};    // cut-offs requested so far
  std::atomic<bool> stopping_{false};
  int wakeFd_;                                // an eventfd: written by cutOff and the destructor
  std::thread thread_;
};

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
