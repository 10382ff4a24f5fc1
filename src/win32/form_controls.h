#pragma once
// Windows controls made from a form's rows: one child window per row, in
// the font of the form, at the form's measures scaled from 96 dots per inch
// to the screen's. A panel is no window of its own (its controls are placed
// in the window at its offset), and a picture is painted by the window as
// part of its background.

#include <windows.h>

#include <span>
#include <vector>

#include "form/form_table.h"
#include "win32/form_fonts.h"

namespace qv {

// The first control number; a row's number is this plus its index, well
// clear of the dialog's own IDOK and IDCANCEL.
inline constexpr int kFirstControlId = 100;

// Creates the controls of `rows` in `window`, in the order of `creation`
// (indexes into `rows`; on Windows the keyboard order is the order in
// which the controls are made), then every other row. Returns the window
// of each row, null for a panel or a picture.
std::vector<HWND> CreateFormControls(HWND window, HINSTANCE instance,
                                     std::span<const ControlRow> rows,
                                     std::span<const std::size_t> creation,
                                     const FormFonts& fonts);

// Places the controls made by CreateFormControls again, at the scale of
// `fonts` and in its fonts (the window has moved to a screen of another
// scale). The old fonts may be released afterwards.
void PlaceFormControls(std::span<const ControlRow> rows,
                       std::span<const HWND> controls, const FormFonts& fonts);

// While `*stopped` holds, the user's clicks and keys no longer reach
// `control` or the windows inside it (a list's edit box); its look stays as
// it is, unlike a disabled window's. `stopped` must outlive the control.
void StopInputWhile(HWND control, const bool* stopped);

// Whether a control of this row takes the focus by the keyboard.
bool TakesFocus(const ControlRow& row);

// The rectangle of a window whose outside is `width` x `height`, centred
// in the desktop's work area.
RECT CentredOnDesktop(int width, int height);

}  // namespace qv
