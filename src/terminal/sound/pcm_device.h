// The calls the sound player makes on a sound device, behind an interface
// of ours: ALSA in the program (alsa_pcm), a stand-in in the tests that
// records every call. None of them blocks: the player's one loop waits for
// room in poll(), on the descriptors the device names, beside its socket.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

namespace hv {

class PcmDevice {
 public:
  virtual ~PcmDevice() = default;

  // Loads what the device needs and opens it, without blocking, for mono
  // 16-bit samples at `rate` with a buffer of about `bufferMicroseconds`;
  // false when it does not open (and nothing stays loaded).
  virtual bool open(unsigned rate, unsigned bufferMicroseconds) = 0;
  // Writes up to `frames` samples without blocking: the number written,
  // -EAGAIN when the buffer is full, another negative errno on a failure.
  virtual long write(const std::int16_t* samples, std::size_t frames) = 0;
  // Recovers from the failure `error` that write gave (an underrun, a
  // suspend); false when the device cannot go on.
  virtual bool recover(long error) = 0;
  // Starts a stream that holds less than its start threshold, so it plays.
  virtual void start() = 0;
  // Fills at most `space` descriptors that poll() tells room by; their
  // number, or a negative number when there are none.
  virtual int pollDescriptors(pollfd* fds, int space) = 0;
  // What the polled descriptors mean: POLLOUT for room, POLLERR or POLLHUP
  // when the device has gone.
  virtual unsigned short pollEvents(pollfd* fds, int count) = 0;
  // Stops at once, dropping whatever the device still holds (never drains).
  virtual void drop() = 0;
  // Closes the device and unloads what open() loaded.
  virtual void close() = 0;
};

}  // namespace hv
