#pragma once
// Chooses the catalogue mode for one game.

#include <cstdint>

#include "catalogue/catalogue.h"

namespace qv {

struct ModeMatch {
  std::int32_t target_width = 0;
  std::int32_t target_height = 0;
  std::int32_t chosen_width = 0;
  std::int32_t chosen_height = 0;
  bool height_capped = false;  // target height lowered to 256
};

// `monitor_vertical`: the monitor is mounted vertically. `cap_256`: try first
// to stretch games taller than 256 lines to 256.
ModeMatch MatchMode(std::int32_t native_width, std::int32_t native_height,
                    bool vertical_game, bool monitor_vertical, bool cap_256,
                    const Catalogue& catalogue);

// Rounds to the nearest whole number, exact halves to the even neighbour,
// saturating at the limits of a signed 32-bit number.
std::int32_t RoundHalfEven(double value);

}  // namespace qv
