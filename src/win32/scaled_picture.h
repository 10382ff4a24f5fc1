#pragma once
// A picture of the form (the banner, the strip) drawn at the screen's
// scale: of its resources, each painted for one scale, the one made for the
// nearest scale at or above the screen's is taken, and drawn at the
// screen's scale (stretched only between the scales it was painted for).

#include <windows.h>

#include <span>

namespace qv {

// A bitmap resource painted for a screen of `dpi` dots per inch.
struct PictureResource {
  int dpi;
  int id;
};

class ScaledPicture {
 public:
  ScaledPicture() = default;
  ~ScaledPicture();
  ScaledPicture(const ScaledPicture&) = delete;
  ScaledPicture& operator=(const ScaledPicture&) = delete;

  // Loads the resource for a screen of `dpi` dots per inch.
  void Load(HINSTANCE instance, std::span<const PictureResource> resources,
            int dpi);
  // Draws it from the top-left corner of `place`, clipped to it.
  void Draw(HDC dc, RECT place) const;

 private:
  HBITMAP bitmap_ = nullptr;
  int painted_dpi_ = 96;
  int dpi_ = 96;
};

}  // namespace qv
