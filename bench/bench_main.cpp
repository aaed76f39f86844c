// The benchmark: the real hiddenverse binary in 80x25 pseudo-terminals read
// through libvterm (the end-to-end tests' harness), measured beside its
// floors (cat in the same kind of terminal, a minimal ALSA client through
// the same capture), with its sound captured by the repository's own tools
// and checked against what the game's own code schedules. It prints one row
// per figure (min, median and max over the runs, the floor, the target and
// a verdict) and writes the figures as JSON. See bench/README.md.
//
// This file is the runner: its options, what the runs share, and
// runBenchmark, the run as its steps; bench.h names the other parts.
//
//   hiddenverse_bench [--runs N] [--starts N] [--traces N] [--json FILE] [--no-sound]
//                     [--keep FOLDER] [--game BINARY] [--floor-client BINARY] [--title HMX.TXT]
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "audio_capture.h"
#include "bench.h"
#include "verses/verse_catalogue.h"

namespace hv::bench {

using namespace std::chrono_literals;
using e2e::PtySession;
using e2e::TempDir;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
Clock::time_point after(Clock::time_point t, double milliseconds) {
  return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(milliseconds));
}

std::string rtrim(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void progress(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

// A step that must succeed, or the run is broken and says where.
void require(bool ok, const std::string& what, const PtySession& session) {
  if (!ok) throw std::runtime_error(what + "; the screen:\n" + session.screenText());
}

// Reads output until `done` holds, checking it every `step` even when nothing comes.
bool pumpUntil(PtySession& session, const std::function<bool()>& done, Clock::duration timeout,
               std::chrono::milliseconds step) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    session.waitUntil([] { return false; }, step);
  }
}

// Reads output until a moment.
void pumpTo(PtySession& session, Clock::time_point moment) {
  while (Clock::now() < moment) {
    session.waitUntil([] { return false; },
                      std::chrono::duration_cast<std::chrono::milliseconds>(moment - Clock::now()) + 1ms);
  }
}

// The environment with no sound server reachable: the machine's own ALSA
// configuration, and a server address where nothing listens.
std::vector<std::string> noServerEnvironment(const TempDir& dir) {
  return {"PULSE_SERVER=unix:" + (dir.path() / "no-sound-server").string()};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(word + " needs a value");
      return argv[++i];
    };
    if (word == "--runs") {
      options.runs = std::stoi(value());
    } else if (word == "--starts") {
      options.starts = std::stoi(value());
    } else if (word == "--traces") {
      options.traces = std::stoi(value());
    } else if (word == "--json") {
      options.json = value();
    } else if (word == "--keep") {
      options.keep = value();
    } else if (word == "--no-sound") {
      options.sound = false;
    } else if (word == "--game") {
      options.paths.game = std::filesystem::absolute(value()).string();
    } else if (word == "--floor-client") {
      options.paths.floorClient = std::filesystem::absolute(value()).string();
    } else if (word == "--title") {
      options.paths.title = std::filesystem::absolute(value());
    } else {
      throw std::runtime_error(
          "unknown argument " + word +
          "\nusage: hiddenverse_bench [--runs N] [--starts N] [--traces N] [--json FILE] "
          "[--no-sound] [--keep FOLDER] [--game BINARY] [--floor-client BINARY] [--title HMX.TXT]");
    }
  }
  if (options.runs < 0 || options.starts < 1 || options.traces < 1) {
    throw std::runtime_error("--runs must be 0 or more, --starts and --traces 1 or more");
  }
  return options;
}

// The game played once through the model with a verse and keys that win it,
// for the figures every run shares: the title screen, the holds, and how
// long each sound goes on after the screen that comes with it.
GameModel referenceModel(const std::string& title) {
  const VerseRecord& verse = verseCatalogue[0];
  std::string letter;
  for (const char c : verse.line1) {
    if (std::isalpha(static_cast<unsigned char>(c)) && std::string("AEIOUaeiou").find(c) == std::string::npos) {
      letter = std::string(1, c);
      break;
    }
  }
  std::vector<Step> steps = {{"1\r"}, {"A\r"}, {letter + "\r"}, {" "}, {"B\r"}, {std::string(verse.line1) + "\r"}};
  if (!verse.line2.empty()) steps.push_back({std::string(verse.line2) + "\r"});
  steps.push_back({" ", true});
  steps.push_back({"N\r"});
  return modelRun(title, 1, steps);
}

// Whether a program is found on the PATH.
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Checks that what the run needs is there, and reads the title file.
std::string prepare(const Options& options) {
  const Paths& paths = options.paths;
  if (access(paths.game.c_str(), X_OK) != 0) throw std::runtime_error("not an executable: " + paths.game);
  if (!onPath("strace")) {
    throw std::runtime_error("the system-call rows need strace (package strace; ./run bench installs it)");
  }
  std::ifstream titleIn(paths.title, std::ios::binary);
  if (!titleIn) throw std::runtime_error("no title file: " + paths.title.string());
  if (options.sound) {
    const auto missing = audio::missingCaptureTools();
    if (!missing.empty()) {
      std::string text = "the sound figures need the audio capture, and it lacks:";
      for (const auto& tool : missing) text += " " + tool + ";";
      throw std::runtime_error(text + " install them (./run bench does) or pass --no-sound");
    }
    if (access(paths.floorClient.c_str(), X_OK) != 0) {
      throw std::runtime_error("not an executable: " + paths.floorClient);
    }
  }
  return std::string((std::istreambuf_iterator<char>(titleIn)), std::istreambuf_iterator<char>());
}

// Keeps the scratch folder (the captures, the traces) where asked.
void keepFiles(const Options& options, const TempDir& dir) {
  if (options.keep.empty()) return;
  std::filesystem::create_directories(options.keep);
  std::filesystem::copy(dir.path(), options.keep,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Prints the table and writes it as JSON where asked; 0 when every run of
// the game ended as it should.
int report(const Options& options, const StartUp& startUp, const Puzzles& puzzles, Table& table) {
  int badExits = 0;
  for (const auto* runs : {&puzzles.silent, &puzzles.sound}) {
    for (const auto& p : *runs) badExits += p.exitStatus != 0;
  }
  table.print(options.runs);
  if (badExits > 0) std::printf("%d runs of the game did not end with status 0\n", badExits);
  if (!options.json.empty()) {
    std::ostringstream details;
    details << "runs " << options.runs << ", starts " << options.starts << ", traces " << options.traces;
    for (const auto& t : startUp.traces) details << "; first wait: " << t.firstWait;
    table.writeJson(options.json, details.str());
    std::printf("wrote %s\n", options.json.c_str());
  }
  return badExits == 0 ? 0 : 1;
}

// The benchmark, step by step.
int runBenchmark(const Options& options) {
  const std::string title = prepare(options);
  TempDir dir;
  dir.writeFile("HMX.TXT", title);
  const GameModel reference = referenceModel(title);
  const Setting setting{options, dir, reference};
  const StartUp startUp = measureStartUp(setting);
  const VerseFileFigures verseFile = measureVerseFile(setting);
  const Puzzles puzzles = playPuzzles(setting);
  const std::vector<PasteFigures> pastes = measurePastes(setting);
  keepFiles(options, dir);
  Table table;
  addStartUpRows(setting, startUp, table);
  addVerseFileRows(setting, verseFile, table);
  addMemoryRows(setting, puzzles, table);
  addSoundRows(setting, puzzles, table);
  addScreenRows(setting, puzzles, table);
  addPasteRows(pastes, table);
  return report(options, startUp, puzzles, table);
}

}  // namespace
}  // namespace hv::bench

int main(int argc, char** argv) {
  try {
    return hv::bench::runBenchmark(hv::bench::parseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hiddenverse_bench: %s\n", error.what());
    return 1;
  }
}
