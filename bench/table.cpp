// The table of rows: each row's verdict by its target, printed as a table
// and written as JSON. See bench/README.md for the columns.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench.h"

namespace hv::bench {
namespace {

// Drops the runs without a figure, so minimum, median and maximum rest on the others. The result
// can be empty, which callers must test before using it.
std::vector<double> present(const std::vector<std::optional<double>>& values) {
  std::vector<double> result;
  for (const auto& v : values) {
    if (v) result.push_back(*v);
  }
  return result;
}

// Fewer decimals as the size grows, whatever the sign: 0.15 gives "0.150", 12.3 gives "12.30" and
// 1234.56 gives "1234.6". A missing value gives "-".
std::string formatValue(std::optional<double> v) {
  if (!v) return "-";
  char text[32];
  if (std::abs(*v) >= 1000) {
    std::snprintf(text, sizeof text, "%.1f", *v);
  } else if (std::abs(*v) >= 10) {
    std::snprintf(text, sizeof text, "%.2f", *v);
  } else {
    std::snprintf(text, sizeof text, "%.3f", *v);
  }
  return text;
}

// The order of the tests sets the verdict: no figures gives "-" even with an override, then the
// override decides, then a row without a limit is "n/a", and only then are the bounds applied.
void judge(Row& row) {
  const auto values = present(row.values);
  if (values.empty()) {
    row.verdict = "-";
    if (row.note.empty()) row.note = "no figure";
    return;
  }
  if (row.verdictOverride) {
    row.verdict = *row.verdictOverride ? "pass" : "MISS";
    return;
  }
  if (!row.limit) {
    row.verdict = "n/a";
    return;
  }
  const double lo = *std::min_element(values.begin(), values.end());
  const double hi = *std::max_element(values.begin(), values.end());
  // Without judgeMedian the worst run counts on either side. For 1.2, 1.4 and 1.9 against a limit
  // of 1.5, the median passes, while the maximum misses by 0.400.
  const double judged = row.judgeMedian ? median(values) : hi;
  const double judgedLow = row.judgeMedian ? median(values) : lo;
  const bool ok = judged <= *row.limit && (!row.low || judgedLow >= *row.low);
  row.verdict = ok ? "pass" : "MISS";
  if (!ok) {
    char text[96];
    // If the upper limit holds, the miss can only come from the lower bound, so row.low is set
    // when it is read here.
    const double gap = judged > *row.limit ? judged - *row.limit : *row.low - judgedLow;
    std::snprintf(text, sizeof text, "missed by %s %s", formatValue(gap).c_str(), row.unit.c_str());
    row.note = row.note.empty() ? text : std::string(text) + "; " + row.note;
  }
}

}  // namespace

// Line breaks in a note become blanks, so a row stays on one printed line.
void Table::add(Row row) {
  std::replace(row.note.begin(), row.note.end(), '\n', ' ');
  rows_.push_back(std::move(row));
}

// Verdicts are worked out here, as each row is printed. writeJson() just copies them, so print()
// must run first for the JSON to hold verdicts and "missed by" notes.
void Table::print(int runs) {
  char head[256];
  // The column widths must match those of the row format below, or the headings drift from their
  // figures.
  std::snprintf(head, sizeof head, "%-58s %5s %9s %9s %9s %9s  %-17s %-7s %s", "figure", "unit", "min", "median", "max",
                "floor", "target", "verdict", "notes");
  std::printf("%s\n%s\n", head, std::string(std::strlen(head), '-').c_str());
  for (Row& row : rows_) {
    judge(row);
    const auto values = present(row.values);
    const auto floors = present(row.floorValues);
    std::optional<double> lo, mid, hi, floor;
    if (!values.empty()) {
      lo = *std::min_element(values.begin(), values.end());
      hi = *std::max_element(values.begin(), values.end());
      mid = median(values);
    }
    if (!floors.empty()) floor = median(floors);
    std::printf("%-58s %5s %9s %9s %9s %9s  %-17s %-7s %s\n", row.name.c_str(), row.unit.c_str(),
                formatValue(lo).c_str(), formatValue(mid).c_str(), formatValue(hi).c_str(), formatValue(floor).c_str(),
                row.target.c_str(), row.verdict.c_str(), row.note.c_str());
  }
  std::printf("\n%d runs of each puzzle figure; start-up figures over their own repeats (see the notes).\n", runs);
}

namespace {

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and be
      // taken for a control character.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Missing figures are written as null, not skipped, so a value's position still tells its run.
std::string jsonValues(const std::vector<std::optional<double>>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    if (values[i]) {
      char text[32];
      std::snprintf(text, sizeof text, "%.6g", *values[i]);
      out += text;
    } else {
      out += "null";
    }
  }
  return out + "]";
}

}  // namespace

// The details go in as one escaped string, not as nested JSON.
void Table::writeJson(const std::filesystem::path& path, const std::string& details) const {
  const std::vector<Row>& rows = rows_;
  std::ofstream out(path);
  out << "{\n \"rows\": [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    out << "  {\"name\": " << jsonString(r.name) << ", \"unit\": " << jsonString(r.unit)
        << ", \"values\": " << jsonValues(r.values) << ", \"floor\": " << jsonValues(r.floorValues)
        << ", \"target\": " << jsonString(r.target) << ", \"verdict\": " << jsonString(r.verdict)
        << ", \"note\": " << jsonString(r.note) << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
  }
  out << " ],\n \"details\": " << jsonString(details) << "\n}\n";
}

}  // namespace hv::bench
