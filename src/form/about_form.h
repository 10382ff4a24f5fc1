#pragma once
// The About dialog as a form. Left and top are relative to the dialog's
// client area; measures are pixels at 96 dots per inch.

#include "form/form_table.h"
#include "form/help_line.h"
#include "version.h"

namespace qv::about_form {

inline constexpr const char kCaption[] = "About";
// The whole dialog, frame included.
inline constexpr int kOuterWidth = 317;
inline constexpr int kOuterHeight = 140;

using enum ControlKind;
using namespace look;

// clang-format off
inline constexpr ControlRow kControls[] = {
// name       kind       parent    left  top  width height  caption or text                                                  look
  {"Image1",  kPicture,  kWindow,  -184,   0,  561,  65, "",                                                                  kPlain},
  {"Label3",  kLabel,    kWindow,     8,   8,  185,  39, "Quorvane Tool " QV_VERSION_TEXT ": game INI files for arcade monitors. By the Quorvane Tool team.", kBold | kWordWrap},
  {"Label1",  kLabel,    kWindow,     8,  80,  200,  13, kHelpLine,                                                           kBold | kWordWrap},
  {"Button1", kButton,   kWindow,   224,  72,   65,  25, "Close",                                                             kPlain},
};
// clang-format on

// The help line names the help installed with the program: the manual page
// on Linux, the README.txt beside the program on Windows. Clicking it does
// nothing, so it is drawn as the text it is, not as a link.

// The only control that takes the focus: Enter and the space bar press it.
inline constexpr const char kCloseButton[] = "Button1";

}  // namespace qv::about_form
