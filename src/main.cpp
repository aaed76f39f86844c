// Hidden Verse, a verse-guessing game for the text terminal. This file
// answers the command line and wires the real pieces together: the terminal,
// the clock, the sound output, the console, the inputs and the game.
// Everything else lives in the core library.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/audio_output.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/program_end.h"
#include "game/game_state.h"
#include "terminal/end_report.h"
#include "terminal/ncurses_terminal.h"
#include "terminal/signals.h"
#include "terminal/standard_descriptors.h"
#include "terminal/terminal_modes.h"
#include "terminal/title_folder.h"
#if HIDDENVERSE_HAVE_ALSA
#include "terminal/sound/alsa_pcm.h"
#include "terminal/sound/sound_process.h"
#endif

namespace {

constexpr const char* kUsage = "usage: hiddenverse [--help | --version]\n";

// The short usage of --help; it fits a terminal of 24 rows.
constexpr const char* kHelp =
    "Hidden Verse, a verse-guessing game for the text terminal.\n"
    "usage: hiddenverse [--help | --version]\n"
    "\n"
    "A verse hides behind dashes. At the action menu, A selects a letter (every\n"
    "place that holds it is uncovered) and B guesses the verse: only a right\n"
    "guess wins, uncovering every letter does not. Vowels, misses and wrong\n"
    "guesses cost demerits; at the level's limit (7, 5 or 3) the puzzle is lost.\n"
    "\n"
    "Keys: F1 quits (at a prompt once the answer is entered, during a tune when\n"
    "the tune ends); Ctrl-C breaks off the game; Ctrl-L redraws the screen;\n"
    "Ctrl-Z suspends the game. Typing an answer: Left, Right, Ctrl-Left,\n"
    "Ctrl-Right, Home, End, Backspace, Delete, Insert, Tab, Esc (erase the\n"
    "answer), Ctrl-End (erase to the end), Enter.\n"
    "\n"
    "Title file: HMX.TXT in the folder the game starts in, else the one installed\n"
    "with the game: plain text read as code page 437, lines ending with a\n"
    "carriage return, at least 22 lines (the first 22 are shown).\n"
    "\n"
    "The game needs a terminal of at least 80x25 that can place the cursor.\n"
    "Exit status: 0 the player stopped or pressed F1; 1 a fatal error (such as a\n"
    "missing or short title file); 2 no usable terminal, or a wrong argument;\n"
    "130 Ctrl-C; 128 plus n when signal n ended the game.\n";

// Answers the command line: --help and --version print on standard output
// and end with 0, any other argument is a usage error (2); nothing when there
// is no argument and the game is to be played.
std::optional<int> handleArguments(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("hiddenverse " HIDDENVERSE_VERSION "\n", stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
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
hv::ProgramEnd play() {
  hv::SteadyClock clock;
  std::unique_ptr<hv::AudioOutput> audio = makeAudioOutput(clock);
  hv::NcursesTerminal terminal(clock);
  terminal.setBeforeEachWait([&audio] { audio->deliver(); });
  hv::Console console(terminal, clock);
  return hv::playUntilTheEnd(console, *audio);
}

}  // namespace

int main(int argc, char** argv) {
  hv::openStandardDescriptors();
  if (const auto status = handleArguments(argc, argv)) return *status;
  // The modes read to tell a terminal are kept for the crash restore.
  if (!hv::inputAndOutputAreTerminals()) {
    std::fputs("hiddenverse: standard input and output must be a terminal\n", stderr);
    return 2;
  }
  const std::vector<std::filesystem::path> foldersLookedIn = hv::enterTitleFolder();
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
    const hv::ProgramEnd end = play();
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
