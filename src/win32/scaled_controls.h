#pragma once
// Controls whose parts the system sizes by the scale the program started
// at, drawn at the form's scale instead. A window that moves to a screen of
// another scale (WM_DPICHANGED) gets its controls' places and fonts anew,
// but the system's check box sizes its glyph by the dots per inch of the
// device it paints on, and its combo box its drop button by the system's
// scroll-bar width: both those of the first scale. While the form's scale
// differs from that one, such a control's part is drawn here as the system
// draws it at the form's scale; the control keeps its state, keys and
// clicks, and at the scale the program started at nothing changes.

#include <windows.h>

namespace qv {

// Paints `box` (a BS_CHECKBOX button) at `dpi` dots per inch from now on,
// where the control itself would paint it at another scale: the glyph
// sized to the scale, the caption beside it in the control's font, greyed
// when disabled, the focus rectangle around it, in the colours the parent
// gives (WM_CTLCOLORSTATIC). Called again with a new scale, takes that.
void DrawCheckBoxAt(HWND box, int dpi);

// The side of a classic check box's glyph at `dpi` dots per inch.
int CheckGlyphSide(int dpi);

// Gives `combo` (a CBS_DROPDOWN combo box) a drop button as wide as the
// system's at `dpi` dots per inch from now on: its edit box is placed
// beside that button, and the button is painted there and answers the
// mouse there. Called again with a new scale, takes that.
void DrawComboBoxAt(HWND combo, int dpi);

}  // namespace qv
