#pragma once
// The main window's controls as the form lays them out: name, kind, parent
// ("" for the window's client area), place and size at 96 dots per inch,
// starting text and bold face. Written out by hand from the description of
// the window the tool keeps to (each control's name, place, size and
// caption as given there), not copied from the form's own table
// (form/main_form.h): a change to either shows as a difference. Every test
// that checks a window against the form uses it; the form's own geometry
// (every control inside its parent, none overlapping) is checked apart
// from it, in main_form_test.cpp.

#include "form/form_table.h"

namespace qv::test {

struct ExpectedControl {
  const char* name;
  ControlKind kind;
  const char* parent;
  int left, top, width, height;
  const char* text;
  bool bold;
};

using enum ControlKind;

// clang-format off
inline constexpr ExpectedControl kExpectedMainForm[] = {
  {"Image1", kPicture, "", -72, 0, 513, 65, "", false},
  {"Image2", kPicture, "", 0, 296, 505, 9, "", false},
  {"Label1", kLabel, "", 8, 8, 169, 13, "Quorvane Tool", true},
  {"Label2", kLabel, "", 24, 24, 201, 26,
   "Change the options and Click Go to create MAME Configuration INI Files.", false},
  {"Cmd_Exit", kButton, "", 8, 304, 89, 33, "Exit", true},
  {"Command6", kButton, "", 104, 304, 89, 33, "About", true},
  {"Command1", kButton, "", 312, 304, 89, 33, "Go", true},
  {"Frame1", kPanel, "", 0, 64, 481, 225, "", false},
  {"Label5", kLabel, "Frame1", 8, 16, 69, 26, "Location of MAME.EXE", true},
  {"Label8", kLabel, "Frame1", 8, 64, 44, 13, "Options", true},
  {"Label10", kLabel, "Frame1", 8, 204, 55, 13, "Processing:", false},
  {"Label11", kLabel, "Frame1", 136, 56, 86, 26, "Overwrite existing INI Files", false},
  {"Label12", kLabel, "Frame1", 256, 56, 137, 26,
   "Stretch and use Interlace for games >288 pixels high", false},
  {"Label13", kLabel, "Frame1", 136, 87, 100, 26, "Add dashes for DOS Mame", false},
  {"Label14", kLabel, "Frame1", 256, 88, 145, 26,
   "Stretch and use Non-Interlace for games>288 pixels high", false},
  {"Chk_Overwrite", kCheckBox, "Frame1", 120, 56, 17, 25, "", false},
  {"Txt_Mame", kEdit, "Frame1", 112, 16, 265, 21, "g:\\mame32\\mame32.exe", false},
  {"lbl_prog", kEdit, "Frame1", 72, 200, 329, 21, "Waiting...", false},
  {"Chk_Interlace", kCheckBox, "Frame1", 240, 56, 17, 25, "", false},
  {"Chk_AddDashes", kCheckBox, "Frame1", 120, 88, 15, 25, "", false},
  {"Chk_NonInterlace", kCheckBox, "Frame1", 240, 88, 17, 25, "", false},
  {"Button3", kButton, "Frame1", 376, 16, 25, 21, "...", false},
  {"ComboBox1", kComboBox, "Frame1", 112, 160, 81, 21, "", false},
  {"Label3", kLabel, "Frame1", 8, 160, 100, 26,
   "Resolution to use for Non-Interlace stretch", false},
  {"ComboBox2", kComboBox, "Frame1", 320, 160, 81, 21, "", false},
  {"Label4", kLabel, "Frame1", 216, 160, 100, 26,
   "Resolution to use for Interlace stretch", false},
  {"Chk_D3d", kCheckBox, "Frame1", 120, 120, 17, 25, "", false},
  {"Label6", kLabel, "Frame1", 136, 120, 85, 26, "Use Direct 3D for stretched games", false},
  {"Chk_240", kCheckBox, "Frame1", 240, 120, 17, 25, "", false},
  {"Label7", kLabel, "Frame1", 256, 120, 153, 41,
   "Try first to Stretch games > 256 to 256", false},
  {"Chk_vert", kCheckBox, "Frame1", 8, 104, 105, 17, "Monitor is Vertical", false},
};
// clang-format on

}  // namespace qv::test
