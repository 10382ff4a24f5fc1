#pragma once
// The main window as a form: every control with its place, size, text and
// starting look. Measures are pixels at 96 dots per inch; left and top are
// relative to the parent (the window's client area, or the panel Frame1).

#include "app/form.h"

namespace qv::main_form {

inline constexpr const char kCaption[] = "Quorvane Tool - Version 3.08";
inline constexpr int kClientWidth = 419;
inline constexpr int kClientHeight = 346;
inline constexpr const char kDefaultExecutable[] = "g:\\mame32\\mame32.exe";

using enum ControlKind;
using namespace look;

// clang-format off
inline constexpr ControlRow kControls[] = {
// name                kind        parent    left  top  width height  caption or text                                            look
  {"Image1",           kPicture,   kWindow,   -72,   0,  513,  65, "",                                                            kPlain},
  {"Image2",           kPicture,   kWindow,     0, 296,  505,   9, "",                                                            kPlain},
  {"Label1",           kLabel,     kWindow,     8,   8,  169,  13, "Quorvane Tool",                                               kBold},
  {"Label2",           kLabel,     kWindow,    24,  24,  201,  26, "Change the options and Click Go to create MAME Configuration INI Files.", kWordWrap},
  {"Cmd_Exit",         kButton,    kWindow,     8, 304,   89,  33, "Exit",                                                        kBold},
  {"Command6",         kButton,    kWindow,   104, 304,   89,  33, "About",                                                       kBold | kDefaultButton},
  {"Command1",         kButton,    kWindow,   312, 304,   89,  33, "Go",                                                          kBold},
  {"Frame1",           kPanel,     kWindow,     0,  64,  481, 225, "",                                                            kPlain},
  {"Label5",           kLabel,     "Frame1",    8,  16,   69,  26, "Location of MAME.EXE",                                        kBold | kWordWrap},
  {"Label8",           kLabel,     "Frame1",    8,  64,   44,  13, "Options",                                                     kBold | kWordWrap},
  {"Label10",          kLabel,     "Frame1",    8, 204,   55,  13, "Processing:",                                                 kWordWrap},
  {"Label11",          kLabel,     "Frame1",  136,  56,   86,  26, "Overwrite existing INI Files",                                kWordWrap},
  {"Label12",          kLabel,     "Frame1",  256,  56,  137,  26, "Stretch and use Interlace for games >288 pixels high",        kWordWrap},
  {"Label13",          kLabel,     "Frame1",  136,  87,  100,  26, "Add dashes for DOS Mame",                                     kWordWrap},
  {"Label14",          kLabel,     "Frame1",  256,  88,  145,  26, "Stretch and use Non-Interlace for games>288 pixels high",     kWordWrap},
  {"Chk_Overwrite",    kCheckBox,  "Frame1",  120,  56,   17,  25, "",                                                            kTicked},
  {"Txt_Mame",         kEdit,      "Frame1",  112,  16,  265,  21, kDefaultExecutable,                                          kPlain},
  {"lbl_prog",         kEdit,      "Frame1",   72, 200,  329,  21, "Waiting...",                                                  kReadOnly | kLight3D},
  {"Chk_Interlace",    kCheckBox,  "Frame1",  240,  56,   17,  25, "",                                                            kPlain},
  {"Chk_AddDashes",    kCheckBox,  "Frame1",  120,  88,   15,  25, "",                                                            kPlain},
  {"Chk_NonInterlace", kCheckBox,  "Frame1",  240,  88,   17,  25, "",                                                            kTicked},
  {"Button3",          kButton,    "Frame1",  376,  16,   25,  21, "...",                                                         kPlain},
  {"ComboBox1",        kComboBox,  "Frame1",  112, 160,   81,  21, "",                                                            kPlain},
  {"Label3",           kLabel,     "Frame1",    8, 160,  100,  26, "Resolution to use for Non-Interlace stretch",                 kWordWrap},
  {"ComboBox2",        kComboBox,  "Frame1",  320, 160,   81,  21, "",                                                            kDisabled},
  {"Label4",           kLabel,     "Frame1",  216, 160,  100,  26, "Resolution to use for Interlace stretch",                     kRightAligned | kWordWrap},
  {"Chk_D3d",          kCheckBox,  "Frame1",  120, 120,   17,  25, "",                                                            kPlain},
  {"Label6",           kLabel,     "Frame1",  136, 120,   85,  26, "Use Direct 3D for stretched games",                           kWordWrap},
  {"Chk_240",          kCheckBox,  "Frame1",  240, 120,   17,  25, "",                                                            kPlain},
  {"Label7",           kLabel,     "Frame1",  256, 120,  153,  41, "Try first to Stretch games > 256 to 256",                     kOpaque | kWordWrap},
  {"Chk_vert",         kCheckBox,  "Frame1",    8, 104,  105,  17, "Monitor is Vertical",                                         kPlain},
};
// clang-format on

// Keyboard order; disabled controls are passed over.
inline constexpr const char* kTabOrder[] = {
    "Cmd_Exit",      "Command6",      "Command1",         "Chk_Overwrite",
    "Txt_Mame",      "lbl_prog",      "Chk_Interlace",    "Chk_AddDashes",
    "Chk_NonInterlace", "Button3",    "ComboBox1",        "ComboBox2",
    "Chk_D3d",       "Chk_240",       "Chk_vert",
};

}  // namespace qv::main_form
