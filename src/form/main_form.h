#pragma once
// The main window as a form: every control with its place, size, text and
// starting look, and the keyboard order. Measures are pixels at 96 dots per
// inch; left and top are relative to the parent (the window's client area,
// or the panel Frame1).

#include <cstddef>
#include <iterator>
#include <string_view>

#include "form/form_table.h"
#include "version.h"

namespace qv {

// The main window's controls, in the order of the table below.
enum class MainControl : std::size_t {
  Image1,
  Image2,
  Label1,
  Label2,
  Cmd_Exit,
  Command6,
  Command1,
  Frame1,
  Label5,
  Label8,
  Label10,
  Label11,
  Label12,
  Label13,
  Label14,
  Chk_Overwrite,
  Txt_Mame,
  lbl_prog,
  Chk_Interlace,
  Chk_AddDashes,
  Chk_NonInterlace,
  Button3,
  ComboBox1,
  Label3,
  ComboBox2,
  Label4,
  Chk_D3d,
  Label6,
  Chk_240,
  Label7,
  Chk_vert,
};

namespace main_form {

inline constexpr const char kCaption[] =
    "Quorvane Tool - Version " QV_VERSION_TEXT;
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

inline constexpr std::size_t kControlCount = std::size(kControls);

// Keyboard order; disabled controls are passed over.
inline constexpr MainControl kTabOrder[] = {
    MainControl::Cmd_Exit,         MainControl::Command6,
    MainControl::Command1,         MainControl::Chk_Overwrite,
    MainControl::Txt_Mame,         MainControl::lbl_prog,
    MainControl::Chk_Interlace,    MainControl::Chk_AddDashes,
    MainControl::Chk_NonInterlace, MainControl::Button3,
    MainControl::ComboBox1,        MainControl::ComboBox2,
    MainControl::Chk_D3d,          MainControl::Chk_240,
    MainControl::Chk_vert,
};

// The labels that are the captions of a control with none of its own (the
// check boxes beside them, the stretch lists): to the user they are that
// control's, greyed with it and showing its keyboard focus.
struct CaptionOf {
  MainControl label;
  MainControl control;
};
inline constexpr CaptionOf kCaptions[] = {
    {MainControl::Label11, MainControl::Chk_Overwrite},
    {MainControl::Label12, MainControl::Chk_Interlace},
    {MainControl::Label13, MainControl::Chk_AddDashes},
    {MainControl::Label14, MainControl::Chk_NonInterlace},
    {MainControl::Label6, MainControl::Chk_D3d},
    {MainControl::Label7, MainControl::Chk_240},
    {MainControl::Label3, MainControl::ComboBox1},
    {MainControl::Label4, MainControl::ComboBox2},
};

}  // namespace main_form

constexpr const ControlRow& Row(MainControl id) {
  return main_form::kControls[static_cast<std::size_t>(id)];
}

constexpr MainControl MainControlAt(std::size_t index) {
  return static_cast<MainControl>(index);
}

// True when `id` sits in the panel Frame1 rather than on the window's client
// area.
constexpr bool InPanel(MainControl id) {
  return std::string_view(Row(id).parent) != kWindow;
}

// The label that is the caption of `control`, or none (`control` itself).
constexpr MainControl CaptionLabelOf(MainControl control) {
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    if (caption.control == control) return caption.label;
  }
  return control;
}

// The control whose caption `label` is, or none (`label` itself).
constexpr MainControl ControlOfCaption(MainControl label) {
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    if (caption.label == label) return caption.control;
  }
  return label;
}

namespace main_form {
// The enumeration follows the table, row for row.
constexpr bool EnumFollowsTable() {
  constexpr std::string_view kNames[] = {
      "Image1",           "Image2",   "Label1",        "Label2",
      "Cmd_Exit",         "Command6", "Command1",      "Frame1",
      "Label5",           "Label8",   "Label10",       "Label11",
      "Label12",          "Label13",  "Label14",       "Chk_Overwrite",
      "Txt_Mame",         "lbl_prog", "Chk_Interlace", "Chk_AddDashes",
      "Chk_NonInterlace", "Button3",  "ComboBox1",     "Label3",
      "ComboBox2",        "Label4",   "Chk_D3d",       "Label6",
      "Chk_240",          "Label7",   "Chk_vert"};
  if (std::size(kNames) != kControlCount) return false;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (kNames[i] != kControls[i].name) return false;
  }
  return static_cast<std::size_t>(MainControl::Chk_vert) + 1 == kControlCount;
}
static_assert(EnumFollowsTable());
}  // namespace main_form

}  // namespace qv
