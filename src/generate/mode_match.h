#pragma once
// Chooses the catalogue mode for one game.

#include <cstdint>
#include <vector>

#include "catalogue/catalogue.h"

namespace qv {

struct ModeMatch {
  std::int32_t target_width = 0;
  std::int32_t target_height = 0;
  std::int32_t chosen_width = 0;
  std::int32_t chosen_height = 0;
  bool height_capped = false;  // target height lowered to 256
  // No catalogue mode was large enough: the chosen mode is the fallback
  // 1024 x 768, whether or not the catalogue holds it.
  bool no_mode_fits = false;
};

// A catalogue entry with its width and height read as numbers.
struct CatalogueMode {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool vert = false;  // tagged "vert"
};

// The catalogue's entries as numbers, in catalogue order; read once for a
// whole run.
std::vector<CatalogueMode> ModesOf(const Catalogue& catalogue);

// `monitor_vertical`: the monitor is mounted vertically. `cap_256`: try first
// to stretch games taller than 256 lines to 256.
ModeMatch MatchMode(std::int32_t native_width, std::int32_t native_height,
                    bool vertical_game, bool monitor_vertical, bool cap_256,
                    const Catalogue& catalogue);
ModeMatch MatchMode(std::int32_t native_width, std::int32_t native_height,
                    bool vertical_game, bool monitor_vertical, bool cap_256,
                    const std::vector<CatalogueMode>& modes);

// Rounds to the nearest whole number, exact halves to the even neighbour,
// saturating at the limits of a signed 32-bit number.
std::int32_t RoundHalfEven(double value);

}  // namespace qv
