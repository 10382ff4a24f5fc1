#pragma once
// The fonts of both windows at a screen's scale. At 96 dots per inch the
// form's own face ("MS Sans Serif", 11 pixels high: a bitmap font made for
// that scale). At other scales a bitmap face would come in a size that does
// not grow with the form, so an outline face is taken ("Microsoft Sans
// Serif" where the system has it as one), scaled with the form. The choice
// is the same whatever scale the program started at, so that a window that
// moves to a screen of another scale gets the fonts of a fresh start there.
// Where a caption of either form would still not fit its control (another
// face, or a system without the form's), the fonts are made a pixel smaller
// until every one fits as at 96.

#include <windows.h>

#include <span>

#include "form/form_table.h"

namespace qv {

// What Windows sends a window that has moved to a screen of another scale
// (WM_DPICHANGED): the new dots per inch in both words of wparam, and the
// place it suggests in lparam.
inline constexpr UINT kDpiChangedMessage = 0x02E0;

// The dots per inch of the screen as the system gives them to this
// program: the scale it started at.
int ScreenDpi();

class FormFonts {
 public:
  // At the screen's dots per inch.
  FormFonts();
  // At `dpi` dots per inch.
  explicit FormFonts(int dpi);
  ~FormFonts();
  FormFonts(const FormFonts&) = delete;
  FormFonts& operator=(const FormFonts&) = delete;

  HFONT For(unsigned look) const;
  // Measures at 96 dots per inch to this scale.
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }
  int dpi() const { return dpi_; }

 private:
  void Make(int height, const wchar_t* face, bool outline);
  void Release();

  int dpi_ = 96;
  HFONT plain_ = nullptr;
  HFONT bold_ = nullptr;
  HFONT bold_underlined_ = nullptr;
};

// Whether every caption of `rows` fits its control in `fonts`: a label's
// text in its rectangle (broken into lines where it wraps), a check box's
// beside its box, a button's inside its edges, one line of text in an edit
// box or a list's box.
bool CaptionsFit(std::span<const ControlRow> rows, const FormFonts& fonts,
                 HDC dc);

}  // namespace qv
