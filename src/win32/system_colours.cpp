#include "win32/system_colours.h"

#include <cmath>
#include <utility>

namespace qv {
namespace {

// The relative luminance of a colour (0 black, 1 white).
double Luminance(COLORREF colour) {
  auto linear = [](BYTE channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(GetRValue(colour)) +
         0.7152 * linear(GetGValue(colour)) +
         0.0722 * linear(GetBValue(colour));
}

// The system's text colour on the face, greyed when disabled; where the
// system's grey does not read on the face, its text colour all the same.
COLORREF FaceText(bool enabled, const SystemColour& colour) {
  const COLORREF face = colour(COLOR_BTNFACE);
  if (!enabled && Readable(colour(COLOR_GRAYTEXT), face)) {
    return colour(COLOR_GRAYTEXT);
  }
  return colour(COLOR_WINDOWTEXT);
}

}  // namespace

bool Readable(COLORREF text, COLORREF background) {
  double light = Luminance(text) + 0.05;
  double dark = Luminance(background) + 0.05;
  if (light < dark) std::swap(light, dark);
  return light / dark >= 3.0;
}

TextColours ColoursOf(TextPlace place, bool enabled,
                      const SystemColour& colour) {
  switch (place) {
    case TextPlace::kOnFace:
      return {FaceText(enabled, colour), COLOR_BTNFACE};
    case TextPlace::kOverArtwork: {
      // The pictures are light: dark text reads on them.
      const bool dark_text = Luminance(colour(COLOR_WINDOWTEXT)) < 0.2;
      return {FaceText(enabled, colour), dark_text ? -1 : COLOR_BTNFACE};
    }
    case TextPlace::kStatusLine: {
      const COLORREF text = colour(COLOR_WINDOWTEXT);
      return {text, Readable(text, colour(COLOR_3DLIGHT)) ? COLOR_3DLIGHT
                                                          : COLOR_BTNFACE};
    }
    case TextPlace::kLink: {
      const COLORREF link = colour(COLOR_HOTLIGHT);
      return {Readable(link, colour(COLOR_BTNFACE)) ? link
                                                    : FaceText(enabled, colour),
              COLOR_BTNFACE};
    }
  }
  return {colour(COLOR_WINDOWTEXT), COLOR_BTNFACE};
}

}  // namespace qv
