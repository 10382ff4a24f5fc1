#pragma once
// The colours the windows' labels, check boxes and status line are drawn
// in: the system's own, so that a contrast scheme, or any scheme the user
// picked, reads. The pictures stay as painted.

#include <windows.h>

#include <functional>

namespace qv {

// Where a control's text lies.
enum class TextPlace {
  kOnFace,       // on the dialog's face: a label of a panel, a check box
  kOverArtwork,  // over a picture, through a label that paints only its text
  kStatusLine,   // the read-only status line, on the light 3D colour
  kLink,         // a line that opens something when clicked
};

struct TextColours {
  COLORREF text;
  // The background's system colour (a COLOR_ number), or -1 where the
  // control paints only its text and what lies under it shows.
  int background;
};

// A system colour by its COLOR_ number: GetSysColor, or a scheme of a
// test's own.
using SystemColour = std::function<COLORREF(int index)>;

// The colours of text at `place`; `enabled` false greys it as the system
// greys a disabled control's text. Over the artwork the text keeps its
// place on the picture while the system's text is dark, as the pictures
// are light; else it gets the dialog's face behind it.
TextColours ColoursOf(TextPlace place, bool enabled,
                      const SystemColour& colour = GetSysColor);

// Whether text of colour `text` reads on `background`: the contrast ratio
// of their luminances (1 to 21) is at least 3.
bool Readable(COLORREF text, COLORREF background);

}  // namespace qv
