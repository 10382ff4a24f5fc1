/*
 * Finds the catalogue mode for a game by first working out a target size and then scanning the
 * modes twice: one scan settles on a mode that is large enough, the next swaps it for a nearer
 * one. Matcher and MatchMode share one ModeMatch, so a target changed in MatchMode is what the
 * next scan sees. A horizontal game on a vertical monitor may go through both scans a second time
 * with a narrower target width. The overload taking a Catalogue converts its texts and hands over
 * to the one that does the work.
 */
#include "generate/mode_match.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "text/number.h"

namespace qv {
namespace {

constexpr double kVerticalMonitorFactor = 1.7;
constexpr double kSecondFactor = 1.52;
constexpr std::int32_t kCapHeight = 256;
constexpr std::int32_t kRetryChosenHeight = 288;
constexpr std::int32_t kFallbackWidth = 1024;
constexpr std::int32_t kFallbackHeight = 768;
constexpr char kVertTag[] = "vert";

class Matcher {
 public:
  Matcher(const std::vector<CatalogueMode>& modes, ModeMatch& m)
      : m_(m), modes_(modes) {}

  bool vert_only = false;

  bool Qualifies(const CatalogueMode& mode) const {
    return mode.width >= m_.target_width && mode.height >= m_.target_height &&
           (!vert_only || mode.vert);
  }

  // The sum of both sides' differences: 320 x 240 is 64 + 16 = 80 from a target of 256 x 224. The
  // 64-bit parameters widen the subtraction, so a target at the 32-bit limit cannot overflow it.
  std::int64_t Distance(std::int64_t w, std::int64_t h) const {
    return std::llabs(m_.target_width - w) + std::llabs(m_.target_height - h);
  }

  // The last qualifying mode in catalogue order.
  void QualifyingPass() {
    for (const CatalogueMode& mode : modes_) {
      if (Qualifies(mode)) {
        m_.chosen_width = mode.width;
        m_.chosen_height = mode.height;
      }
    }
  }

  // From the second mode on, a qualifying mode strictly nearer replaces the
  // chosen one.
  void RefinementPass() {
    for (std::size_t i = 1; i < modes_.size(); ++i) {
      const CatalogueMode& mode = modes_[i];
      if (Distance(mode.width, mode.height) <
              Distance(m_.chosen_width, m_.chosen_height) &&
          Qualifies(mode)) {
        m_.chosen_width = mode.width;
        m_.chosen_height = mode.height;
      }
    }
  }

 private:
  ModeMatch& m_;
  const std::vector<CatalogueMode>& modes_;
};

}  // namespace

std::int32_t RoundHalfEven(double value) {
  const double r = std::nearbyint(value);  // the default mode: halves to even
  // Both limits are tested before the cast, which is undefined for a double outside the 32-bit
  // range.
  if (!(r > INT32_MIN)) return INT32_MIN;  // also NaN
  if (r >= INT32_MAX) return INT32_MAX;
  return static_cast<std::int32_t>(r);
}

std::vector<CatalogueMode> ModesOf(const Catalogue& catalogue) {
  std::vector<CatalogueMode> modes;
  modes.reserve(catalogue.entries.size());
  for (const CatalogueEntry& e : catalogue.entries) {
    modes.push_back(
        {TextToInt(e.width), TextToInt(e.height), e.orientation == kVertTag});
  }
  return modes;
}

ModeMatch MatchMode(std::int32_t native_width, std::int32_t native_height,
                    bool vertical_game, bool monitor_vertical, bool cap_256,
                    const Catalogue& catalogue) {
  return MatchMode(native_width, native_height, vertical_game, monitor_vertical,
                   cap_256, ModesOf(catalogue));
}

ModeMatch MatchMode(std::int32_t native_width, std::int32_t native_height,
                    bool vertical_game, bool monitor_vertical, bool cap_256,
                    const std::vector<CatalogueMode>& modes) {
  ModeMatch m;
  Matcher matcher(modes, m);
  std::int32_t unscaled_target_width = 0;
  if (!monitor_vertical) {
    m.target_width = native_width;
    m.target_height = native_height;
    matcher.vert_only = vertical_game;
  } else {
    m.target_width = native_height;
    m.target_height = native_width;
    if (!vertical_game) {
      // Kept for a retry, which scales the native height anew rather than the widened value.
      unscaled_target_width = native_height;
      m.target_width = RoundHalfEven(native_height * kVerticalMonitorFactor);
    }
    matcher.vert_only = false;
  }
  // A vertical game starts with its retry spent: its width was never scaled.
  bool retry_done = vertical_game;

  if (cap_256 && m.target_height > kCapHeight) {
    m.target_height = kCapHeight;
    m.height_capped = true;
  }

  for (;;) {
    m.chosen_width = 0;
    m.chosen_height = 0;
    m.no_mode_fits = false;
    matcher.QualifyingPass();
    if (m.chosen_width == 0 && matcher.vert_only) {
      // Stays off for the refinement pass too, so that pass weighs untagged modes as well.
      matcher.vert_only = false;
      matcher.QualifyingPass();
    }
    if (m.chosen_width == 0) {
      m.chosen_width = kFallbackWidth;
      m.chosen_height = kFallbackHeight;
      m.no_mode_fits = true;
    }
    matcher.RefinementPass();

    if (monitor_vertical && !retry_done && !m.height_capped &&
        m.chosen_height == kRetryChosenHeight &&
        m.target_height <= kCapHeight) {
      // A native height of 224 first gives 380.8, so 381; here it gives 340.48, so 340, which lets
      // in modes that were too narrow before.
      m.target_width = RoundHalfEven(unscaled_target_width * kSecondFactor);
      retry_done = true;
      continue;
    }
    return m;
  }
}

}  // namespace qv
