// The ALSA device of the sound player: libasound loaded with dlopen, its
// functions looked up by name, and each PcmDevice call made as the one ALSA
// call it stands for. Only the declarations of <alsa/asoundlib.h> are used
// (for the functions' types), so nothing of ALSA is linked.
#include "terminal/sound/alsa_pcm.h"

#ifdef HIDDENVERSE_HAVE_ALSA

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include "terminal/sound/pcm_device.h"
#include "terminal/sound/sound_player.h"
#include "terminal/system/memory_trim.h"

namespace hv {

namespace {

// Swallows alsa-lib's error messages: they would land on the game's screen.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libasound while it is loaded: its handle and the functions the device calls.
class AlsaLibrary {
 public:
  ~AlsaLibrary() { unload(); }

  bool isLoaded() const { return handle_ != nullptr; }

  // Loads the library and looks up every function; false (and nothing
  // loaded) when the library or one of them is missing.
  bool load() {
    if (handle_ != nullptr) return true;
    handle_ = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return false;
    const bool found = find(errorHandler, "snd_lib_error_set_handler") && find(pcmOpen, "snd_pcm_open") &&
                       find(setParams, "snd_pcm_set_params") && find(writei, "snd_pcm_writei") &&
                       find(recover, "snd_pcm_recover") && find(state, "snd_pcm_state") &&
                       find(start, "snd_pcm_start") && find(pollDescriptors, "snd_pcm_poll_descriptors") &&
                       find(pollRevents, "snd_pcm_poll_descriptors_revents") && find(drop, "snd_pcm_drop") &&
                       find(close, "snd_pcm_close") && find(freeGlobalConfig, "snd_config_update_free_global");
    if (!found) {
      dlclose(handle_);
      handle_ = nullptr;
      return false;
    }
    errorHandler(silentAlsaError);
    return true;
  }

  // Frees ALSA's global configuration, which also closes the plugins it
  // loaded, then unloads the library, so none of it stays mapped, and hands
  // the memory its configuration took back to the system where the C
  // library can (malloc keeps freed pages otherwise).
  void unload() {
    if (handle_ == nullptr) return;
    freeGlobalConfig();
    dlclose(handle_);
    handle_ = nullptr;
    system::releaseFreedMemory();
  }

  decltype(&snd_lib_error_set_handler) errorHandler = nullptr;
  decltype(&snd_pcm_open) pcmOpen = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_state) state = nullptr;
  decltype(&snd_pcm_start) start = nullptr;
  decltype(&snd_pcm_poll_descriptors) pollDescriptors = nullptr;
  decltype(&snd_pcm_poll_descriptors_revents) pollRevents = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_config_update_free_global) freeGlobalConfig = nullptr;

 private:
  template <typename Function>
  bool find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(handle_, name));
    return function != nullptr;
  }

  void* handle_ = nullptr;
};

// ALSA's "default" PCM, opened without blocking.
class AlsaPcm final : public PcmDevice {
 public:
  ~AlsaPcm() override { close(); }

  bool open(unsigned rate, unsigned bufferMicroseconds) override {
    // Bounded: an open that has not returned by then ends the player by the
    // alarm's default action, and the game counts the player as failed.
    alarm(static_cast<unsigned>(kOpenBound.count()));
    const bool opened = openNow(rate, bufferMicroseconds);
    alarm(0);
    return opened;
  }

  long write(const std::int16_t* samples, std::size_t frames) override {
    return library_.writei(pcm_, samples, frames);
  }

  bool recover(long error) override { return library_.recover(pcm_, static_cast<int>(error), 1) >= 0; }

  void start() override {
    if (library_.state(pcm_) == SND_PCM_STATE_PREPARED) library_.start(pcm_);
  }

  int pollDescriptors(pollfd* fds, int space) override {
    return library_.pollDescriptors(pcm_, fds, static_cast<unsigned>(space));
  }

  unsigned short pollEvents(pollfd* fds, int count) override {
    unsigned short events = 0;
    if (library_.pollRevents(pcm_, fds, static_cast<unsigned>(count), &events) < 0) return POLLERR;
    return events;
  }

  void drop() override {
    if (pcm_ != nullptr) library_.drop(pcm_);
  }

  void close() override {
    if (pcm_ != nullptr) {
      library_.close(pcm_);
      pcm_ = nullptr;
    }
    library_.unload();
  }

 private:
  // Loads the library and opens the device as open() says.
  bool openNow(unsigned rate, unsigned bufferMicroseconds) {
    if (!library_.load()) return false;
    if (library_.pcmOpen(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      library_.unload();
      return false;
    }
    const int set =
        library_.setParams(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1, bufferMicroseconds);
    if (set < 0) {
      close();
      return false;
    }
    return true;
  }

  AlsaLibrary library_;
  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace

PlayerEnd playThroughAlsa(int socket) {
  const SteadyClock clock;
  AlsaPcm device;
  return runSoundPlayer(socket, device, clock);
}

}  // namespace hv

#endif  // HIDDENVERSE_HAVE_ALSA
