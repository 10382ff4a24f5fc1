/*
 * Tallies games by the mode they were given and, for those no mode fits, by native size and
 * orientation as well. Add fills two ordered maps, whose keys give the rows their order without a
 * separate sort. The two formatters read those rows and write them as aligned text or as
 * comma-separated values.
 */
#include "generate/mode_report.h"

#include <algorithm>

namespace qv {
namespace {

std::string Size(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Lays out rows of cells in columns two spaces apart: the first column
// flush left, the others (numbers) flush right.
std::string Aligned(const std::vector<std::vector<std::string>>& rows) {
  // Widths are measured over all rows, column names included, before any line is laid out, since a
  // later row may be the widest. The list of widths only grows, so rows may differ in length.
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line = "  ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - row[i].size(), ' ');
      if (i > 0) line += "  ";
      // The padding follows the first cell and precedes the others. A row of one cell would thus
      // end in blanks, which are stripped below.
      line += i == 0 ? row[i] + pad : pad + row[i];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace

void ModeReport::Add(const GameReport& game) {
  // The map creates a missing entry with both counts at zero, so the first game of a mode needs no
  // special case.
  Counts& mode = modes_[{game.width, game.height}];
  ++mode.first;
  if (game.stretch) ++mode.second;
  if (game.no_mode_fits) {
    // Counted in addition to the mode above, so such a game appears in both tables; the key here
    // is its native size, not the size it was given.
    Counts& size =
        no_fit_[{game.game.width, game.game.height, game.game.vertical}];
    ++size.first;
    if (game.stretch) ++size.second;
  }
}

std::vector<ModeReport::ModeRow> ModeReport::Modes() const {
  std::vector<ModeRow> rows;
  for (const auto& [size, counts] : modes_) {
    rows.push_back({size.first, size.second, counts.first, counts.second});
  }
  return rows;
}

std::vector<ModeReport::NoFitRow> ModeReport::NoModeFits() const {
  std::vector<NoFitRow> rows;
  for (const auto& [key, counts] : no_fit_) {
    rows.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key),
                    counts.first, counts.second});
  }
  return rows;
}

std::string FormatReportText(const ModeReport& report) {
  // The column names are an ordinary first row, so they take part in the width measurement and
  // remain when there are no games.
  std::vector<std::vector<std::string>> modes = {
      {"mode", "games", "stretched"}};
  for (const ModeReport::ModeRow& row : report.Modes()) {
    modes.push_back({Size(row.width, row.height), std::to_string(row.games),
                     std::to_string(row.stretched)});
  }
  std::vector<std::vector<std::string>> no_fit = {
      {"native size", "games", "stretched"}};
  for (const ModeReport::NoFitRow& row : report.NoModeFits()) {
    no_fit.push_back({Size(row.width, row.height) +
                          (row.vertical ? " vertical" : " horizontal"),
                      std::to_string(row.games),
                      std::to_string(row.stretched)});
  }
  return "Modes given to the games:\n" + Aligned(modes) +
         "Games no mode fits (given 1024x768 unless stretched), by native "
         "size:\n" +
         Aligned(no_fit);
}

std::string FormatReportCsv(const ModeReport& report) {
  std::string out = "table,width,height,orientation,games,stretched\n";
  for (const ModeReport::ModeRow& row : report.Modes()) {
    // The two adjacent commas leave the orientation cell empty, which keeps six columns in both
    // kinds of row.
    out += "mode," + std::to_string(row.width) + "," +
           std::to_string(row.height) + ",," + std::to_string(row.games) + "," +
           std::to_string(row.stretched) + "\n";
  }
  for (const ModeReport::NoFitRow& row : report.NoModeFits()) {
    out += "no mode fits," + std::to_string(row.width) + "," +
           std::to_string(row.height) + "," + (row.vertical ? "v" : "h") + "," +
           std::to_string(row.games) + "," + std::to_string(row.stretched) +
           "\n";
  }
  return out;
}

}  // namespace qv
