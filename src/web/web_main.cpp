// Hidden Verse in the browser. This file wires the page's pieces together:
// its terminal, its clock and its sound output, under the console the game
// plays on. It runs once per program instance, which the page starts on the
// player's first key or click; the page has fetched the title file by then
// and holds it for the program (page_files.h), which has no file system,
// with the verse file the player chose, if any (page_verses.h).
#include <exception>
#include <optional>
#include <span>
#include <utility>

#include "console/console.h"
#include "console/program_end.h"
#include "console/title_file.h"
#include "game/game_state.h"
#include "web/page_files.h"
#include "web/page_verses.h"
#include "web/web_audio_output.h"
#include "web/web_clock.h"
#include "web/web_terminal.h"

namespace {

// Runs the game on `verses` (the built-in ones, or the player's) and
// returns how it ended, the sound cut and the last screen shown.
hv::ProgramEnd play(hv::WebTerminal& terminal, const hv::Clock& clock, const hv::FilesInMemory& files,
                    std::span<const hv::VerseRecord> verses) {
  hv::WebAudioOutput audio;
  hv::Console console(terminal, clock);
  console.readFilesFrom(files);
  return hv::playUntilTheEnd(console, audio, verses);
}

}  // namespace

int main() {
  hv::WebClock clock;
  hv::WebTerminal terminal(clock);
  // Without its title file the program shows its own report, as in a terminal.
  hv::FilesInMemory files;
  if (auto title = hv::pageFile("title")) files.emplace(hv::kTitleFileName, std::move(title->bytes));
  hv::ProgramEnd end;
  std::optional<hv::PageVerses> verses;  // the player's, for as long as the game plays
  try {
    // The page checked the verse file when the player chose it; one with
    // faults now is refused as the terminal refuses it, nothing played.
    verses = hv::readPageVerses();
    if (verses && !verses->reading.ok()) {
      end = hv::ProgramEnd{1, verses->name + ": the verse file has faults"};
    } else {
      end = play(terminal, clock, files, verses ? verses->reading.verses.verses() : hv::verseCatalogue);
    }
  } catch (const std::exception& error) {
    end = hv::ProgramEnd{1, error.what()};
  }
  terminal.reportEnd(end.status, end.message);
  return end.status;
}
