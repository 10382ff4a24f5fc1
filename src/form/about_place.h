#pragma once
// Where the About dialog opens. No toolkit in here: rectangles in whatever
// units the window uses (pixels of the screen), the outside of each window.

#include <optional>

namespace qv {

struct PlaceRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PlaceRect&, const PlaceRect&) = default;
};

// Where About was when it was last closed, and where its main window was
// then.
struct AboutClosedAt {
  PlaceRect about;
  PlaceRect main;
};

// Where About opens, `width` x `height` large, over the main window (now at
// `main`), inside `work_area` (the part of the main window's screen that
// windows may take). The first time, centred over the main window, which
// starts centred on the desktop. Afterwards where it was when last closed,
// moved by as much as the main window has moved since, so that it comes
// back in the same place over the main window. Pushed back inside the work
// area where it would cross an edge (its top-left corner kept inside when
// it is larger than the work area).
PlaceRect AboutPlace(const PlaceRect& main,
                     const std::optional<AboutClosedAt>& last, int width,
                     int height, const PlaceRect& work_area);

}  // namespace qv
