#pragma once
// Which modes the games of a run were given, and which games no catalogue
// mode fits: the answer to "which of my modes do my games use, and which
// sizes should I add?".

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "generate/run.h"

namespace qv {

class ModeReport {
 public:
  struct ModeRow {
    std::int32_t width = 0;  // the resolution the game was given
    std::int32_t height = 0;
    std::int64_t games = 0;
    std::int64_t stretched = 0;
  };
  struct NoFitRow {
    std::int32_t width = 0;  // the game's native size
    std::int32_t height = 0;
    bool vertical = false;
    std::int64_t games = 0;
    std::int64_t stretched = 0;
  };

  // Counts one game as the run decided it (whether or not its file was
  // written).
  void Add(const GameReport& game);

  // Every resolution given, by width, then height.
  std::vector<ModeRow> Modes() const;
  // The games no mode fits, by native width, height, horizontal first.
  std::vector<NoFitRow> NoModeFits() const;

 private:
  using Counts = std::pair<std::int64_t, std::int64_t>;  // games, stretched
  std::map<std::pair<std::int32_t, std::int32_t>, Counts> modes_;
  std::map<std::tuple<std::int32_t, std::int32_t, bool>, Counts> no_fit_;
};

// Two aligned tables of plain text, each with its heading and column names;
// a table without rows keeps its heading and column names.
std::string FormatReportText(const ModeReport& report);

// One comma-separated table with a header line:
//   table,width,height,orientation,games,stretched
// where table is "mode" (orientation empty) or "no mode fits" (h or v).
std::string FormatReportCsv(const ModeReport& report);

}  // namespace qv
