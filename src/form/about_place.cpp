#include "form/about_place.h"

#include <algorithm>

namespace qv {
namespace {

// `start`, moved so that `length` from it lies between `low` and `low` +
// `room`, or at `low` when it does not fit.
int Inside(int start, int length, int low, int room) {
  return std::max(low, std::min(start, low + room - length));
}

}  // namespace

PlaceRect AboutPlace(const PlaceRect& main,
                     const std::optional<AboutClosedAt>& last, int width,
                     int height, const PlaceRect& work_area) {
  PlaceRect place{0, 0, width, height};
  if (last) {
    place.left = last->about.left + (main.left - last->main.left);
    place.top = last->about.top + (main.top - last->main.top);
  } else {
    place.left = main.left + (main.width - width) / 2;
    place.top = main.top + (main.height - height) / 2;
  }
  place.left = Inside(place.left, width, work_area.left, work_area.width);
  place.top = Inside(place.top, height, work_area.top, work_area.height);
  return place;
}

}  // namespace qv
