// Hidden Verse, a verse-guessing game for the text terminal. This file
// answers the command line and wires the real pieces together: the terminal,
// the clock, the sound output, the console, the inputs and the game.
// Everything else lives in the core library.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/audio_output.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/program_end.h"
#include "game/game_state.h"
#include "terminal/command_line.h"
#include "terminal/end_report.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/own_verses.h"
#include "terminal/signals.h"
#include "terminal/standard_descriptors.h"
#include "terminal/terminal_modes.h"
#include "terminal/title_folder.h"
#include "verses/verse_catalogue.h"
#if HIDDENVERSE_HAVE_ALSA
#include "terminal/sound/alsa_pcm.h"
#include "terminal/sound/sound_process.h"
#endif

namespace {

// Writes `text` on standard output and closes it, as GNU programs do: a
// write that failed (a full disk, a closed pipe reader) is said on standard
// error and ends with 1, else 0.
int writeStandardOutput(std::string_view text) {
  errno = 0;
  bool failed = std::fwrite(text.data(), 1, text.size(), stdout) != text.size();
  int error = errno;
  if (std::fflush(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (std::ferror(stdout) != 0) failed = true;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return 0;
  std::fprintf(stderr, "hiddenverse: write error%s%s\n", error != 0 ? ": " : "",
               error != 0 ? std::strerror(error) : "");
  return 1;
}

// Answers the command line: --help and --version print on standard output
// and end (1 where the output could not be written), a wrong argument is
// named with the usage on standard error (2); nothing when the game is to
// be played.
std::optional<int> answerCommandLine(const hv::CommandLine& line) {
  if (!line.error.empty()) {
    std::fprintf(stderr, "hiddenverse: %s\n", line.error.c_str());
    std::fputs(std::string(hv::usageLine()).c_str(), stderr);
    return 2;
  }
  if (line.help) return writeStandardOutput(hv::helpText());
  if (line.version) return writeStandardOutput("hiddenverse " HIDDENVERSE_VERSION "\n");
  return std::nullopt;
}

// The sound output: a sound player process playing through ALSA where the
// build has it, silence otherwise.
std::unique_ptr<hv::AudioOutput> makeAudioOutput(const hv::Clock& clock) {
#if HIDDENVERSE_HAVE_ALSA
  return std::make_unique<hv::SoundProcess>(clock, hv::playThroughAlsa);
#else
  (void)clock;
  return std::make_unique<hv::SilentOutput>();
#endif
}

// Runs the game in the terminal and returns how it ended. The sound is cut
// and the terminal restored, and the sound player ended (never waited for),
// before this returns.
hv::ProgramEnd play(std::span<const hv::VerseRecord> verses) {
  hv::SteadyClock clock;
  std::unique_ptr<hv::AudioOutput> audio = makeAudioOutput(clock);
  hv::NcursesTerminal terminal(clock);
  terminal.setBeforeEachWait([&audio] { audio->deliver(); });
  hv::Console console(terminal, clock);
  return hv::playUntilTheEnd(console, *audio, verses);
}

}  // namespace

int main(int argc, char** argv) {
  hv::openStandardDescriptors();
  const hv::CommandLine line = hv::readCommandLine(argc, argv);
  if (const auto status = answerCommandLine(line)) return *status;
  // The player's own verses are read first: a file with a fault is refused
  // before anything of the terminal is looked at or changed (so that
  // "hiddenverse --verses FILE </dev/null" checks a file), and a relative
  // name is found where the game was started, before it moves to the title
  // file's folder. The game's verses point into `ownVerses` while it plays.
  hv::OwnVerses ownVerses;
  std::span<const hv::VerseRecord> verses = hv::verseCatalogue;
  if (line.verseFile) {
    ownVerses = hv::readOwnVerses(*line.verseFile);
    if (!ownVerses.refusal.empty()) {
      std::fputs(ownVerses.refusal.c_str(), stderr);
      return 1;
    }
    verses = ownVerses.reading.verses.verses();
  }
  // The modes read to tell a terminal are kept for the crash restore.
  if (!hv::inputAndOutputAreTerminals()) {
    std::fputs("hiddenverse: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  const std::vector<std::filesystem::path> foldersLookedIn = hv::enterTitleFolder(argc > 0 ? argv[0] : nullptr);
  // Only the character set is taken from the environment: it decides how keys
  // are read and the screen's glyphs written. Numbers, messages and the rest stay "C".
  std::setlocale(LC_CTYPE, "");
  // The one place the handlers are installed: before the terminal, so that
  // ncurses, which takes SIGINT and SIGTERM only where nobody has, leaves them to ours.
  if (const int error = hv::installSignalHandlers(); error != 0) {
    std::fprintf(stderr, "hiddenverse: %s\n", std::strerror(error));
    return 2;
  }
  try {
    const hv::ProgramEnd end = play(verses);
    const std::string report = hv::endReport(end, foldersLookedIn);
    if (!report.empty()) std::fprintf(stderr, "hiddenverse: %s\n", report.c_str());
    return end.status;
  } catch (const hv::TerminalUnavailable& error) {
    std::fprintf(stderr, "hiddenverse: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hiddenverse: %s\n", error.what());
    return 1;
  }
}
