// The verse-file rows: the reader over the largest file the game plays (10,000
// verses of the longest lines, accented letters in every line), in this
// process; and the game's start with that file (--verses) beside its start
// with the built-in verses, interleaved, to the first full screen.
#include <fstream>

#include "bench.h"
#include "verses/verse_file.h"

namespace hv::bench {
namespace {

using e2e::SessionOptions;

// Words of Spanish with accents, from which the lines are made.
constexpr std::string_view kWords[] = {"Él",     "dijo",    "á",      "tu",  "niño", "que", "la",
                                       "mañana", "es",      "buena",  "y",   "él",   "sí",  "fué",
                                       "Señor",  "corazón", "Jehová", "día", "crió"};

// The characters of UTF-8 text.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// A line of exactly kLongestVerseLine characters, from word `first` on.
std::string longestLine(std::size_t first) {
  std::string line;
  std::size_t length = 0;
  for (std::size_t i = first;; ++i) {
    const std::string_view word = kWords[i % std::size(kWords)];
    const std::size_t blank = length > 0 ? 1 : 0;
    if (length + blank + characters(word) > kLongestVerseLine) break;
    line += std::string(blank, ' ') + std::string(word);
    length += blank + characters(word);
  }
  return line + std::string(kLongestVerseLine - length, 'a');  // the last word grows to the end
}

// The largest file: a comment, then kMostVerses verses of two lines of the
// longest length each and references of 18 to 20 characters, lines ending
// in CR LF.
std::string largestVerseFile() {
  std::string file = "# The largest verse file\r\n";
  for (std::size_t n = 0; n < kMostVerses; ++n) {
    const std::string reference = "Deuteronomio " + std::to_string(n / 100 + 100) + ":" + std::to_string(n % 100 + 1);
    file += reference + std::string(kLongestReference - reference.size(), ' ') + " | " + longestLine(n) + " | " +
            longestLine(n + 7) + "\r\n";
  }
  return file;
}

}  // namespace

VerseFileFigures measureVerseFile(const Setting& setting) {
  const Options& options = setting.options;
  VerseFileFigures figures;
  const std::string bytes = largestVerseFile();
  figures.fileBytes = bytes.size();
  const std::filesystem::path path = setting.dir.path() / "largest-verses.txt";
  std::ofstream(path, std::ios::binary) << bytes;

  progress("verse file: 20 readings of " + std::to_string(bytes.size()) + " bytes");
  for (int n = 0; n < 20; ++n) {
    const Clock::time_point start = Clock::now();
    const VerseFileReading reading = readVerseFile(bytes);
    figures.parseMs.push_back(ms(Clock::now() - start));
    if (!reading.ok() || reading.verses.verses().size() != kMostVerses) {
      throw std::runtime_error("the largest verse file is refused: " + describeFaults("largest", reading));
    }
  }

  progress("start-up with --verses: " + std::to_string(options.starts) + " starts of each");
  for (int n = 0; n < options.starts; ++n) {
    SessionOptions builtIn{setting.dir.path()};
    builtIn.program = options.paths.game;
    builtIn.environment = noServerEnvironment(setting.dir);
    figures.builtIn.push_back(timeStart(builtIn, setting.reference.titleRows, false));
    SessionOptions own = builtIn;
    own.arguments = {"--verses", path.string()};
    figures.ownVerses.push_back(timeStart(own, setting.reference.titleRows, false));
  }
  return figures;
}

void addVerseFileRows(const Setting& setting, const VerseFileFigures& figures, Table& table) {
  const double megabytes = static_cast<double>(figures.fileBytes) / 1e6;
  char size[32];
  std::snprintf(size, sizeof size, "%.2f MB", megabytes);
  table.add({.name = "verse file: reading 10,000 verses",
             .unit = "ms",
             .values = collect(figures.parseMs, [](double v) { return v; }),
             .target = "<= 5",
             .limit = 5.0,
             .judgeMedian = true,
             .note = std::string("readVerseFile in this process, 20 readings; the largest file: ") + size +
                     ", two lines of 52 characters and a reference of 18 to 20 in each verse, accents, CR LF"});
  std::vector<double> builtInMs;
  for (const StartFigures& start : figures.builtIn) builtInMs.push_back(start.toFullScreenMs);
  const double builtIn = median(builtInMs);
  table.add({.name = "start-up with --verses (10,000): exec to the first full screen",
             .unit = "ms",
             .values = collect(figures.ownVerses, [](auto& s) { return s.toFullScreenMs; }),
             .floorValues = collect(figures.builtIn, [](auto& s) { return s.toFullScreenMs; }),
             .target = "<= built-in + 5",
             .limit = builtIn + 5.0,
             .judgeMedian = true,
             .note = "median of " + std::to_string(setting.options.starts) +
                     ", interleaved with starts on the built-in verses (the floor column); the same file as above"});
}

}  // namespace hv::bench
