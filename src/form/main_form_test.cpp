// The form tables: the main window's controls as the form lays them out,
// its keyboard order, and the About dialog's controls.

#include "form/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "form/about_form.h"

namespace qv {
namespace {

struct Expected {
  const char* name;
  ControlKind kind;
  const char* parent;
  int left, top, width, height;
  const char* text;
  bool bold;
};

using enum ControlKind;

// clang-format off
constexpr Expected kForm[] = {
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

TEST(MainFormTest, ControlsAsTheFormDescribes) {
  ASSERT_EQ(std::size(kForm), main_form::kControlCount);
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const Expected& want = kForm[i];
    const ControlRow& row = main_form::kControls[i];
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(row.name, want.name);
    EXPECT_EQ(row.kind, want.kind);
    EXPECT_STREQ(row.parent, want.parent);
    EXPECT_EQ(row.left, want.left);
    EXPECT_EQ(row.top, want.top);
    EXPECT_EQ(row.width, want.width);
    EXPECT_EQ(row.height, want.height);
    EXPECT_STREQ(row.text, want.text);
    EXPECT_EQ((row.look & look::kBold) != 0, want.bold);
  }
}

TEST(MainFormTest, LooksAndStartStates) {
  auto flags = [](MainControl id) { return Row(id).look; };
  // Ticked at the start: overwrite and the non-interlace stretch only.
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const MainControl id = MainControlAt(i);
    const bool ticked = id == MainControl::Chk_Overwrite ||
                        id == MainControl::Chk_NonInterlace;
    EXPECT_EQ((flags(id) & look::kTicked) != 0, ticked) << Row(id).name;
    EXPECT_EQ((flags(id) & look::kDisabled) != 0, id == MainControl::ComboBox2)
        << Row(id).name;
    EXPECT_EQ((flags(id) & look::kDefaultButton) != 0,
              id == MainControl::Command6)
        << Row(id).name;
    // Every label but Label1 wraps its words.
    if (Row(id).kind == ControlKind::kLabel) {
      EXPECT_EQ((flags(id) & look::kWordWrap) != 0, id != MainControl::Label1)
          << Row(id).name;
      EXPECT_EQ((flags(id) & look::kOpaque) != 0, id == MainControl::Label7)
          << Row(id).name;
    }
  }
  EXPECT_TRUE(flags(MainControl::lbl_prog) & look::kReadOnly);
  EXPECT_TRUE(flags(MainControl::lbl_prog) & look::kLight3D);
  EXPECT_FALSE(flags(MainControl::Txt_Mame) & look::kReadOnly);
  EXPECT_TRUE(flags(MainControl::Label4) & look::kRightAligned);
  EXPECT_STREQ(main_form::kCaption, "Quorvane Tool - Version 3.08");
  EXPECT_EQ(main_form::kClientWidth, 419);
  EXPECT_EQ(main_form::kClientHeight, 346);
}

TEST(MainFormTest, ParentsComeFirstAndNamesAreUnique) {
  std::set<std::string_view> seen;
  for (const ControlRow& row : main_form::kControls) {
    if (std::string_view(row.parent) != kWindow) {
      ASSERT_TRUE(seen.count(row.parent)) << row.name;
    }
    EXPECT_TRUE(seen.insert(row.name).second) << row.name;
  }
}

TEST(MainFormTest, TabOrder) {
  const char* const want[] = {
      "Cmd_Exit",         "Command6",  "Command1",  "Chk_Overwrite",
      "Txt_Mame",         "lbl_prog",  "Chk_Interlace", "Chk_AddDashes",
      "Chk_NonInterlace", "Button3",   "ComboBox1", "ComboBox2",
      "Chk_D3d",          "Chk_240",   "Chk_vert"};
  ASSERT_EQ(std::size(main_form::kTabOrder), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_STREQ(Row(main_form::kTabOrder[i]).name, want[i]);
  }
  // Every control that takes the focus is in it, and nothing else.
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const ControlRow& row = main_form::kControls[i];
    const bool takes_focus = row.kind != ControlKind::kLabel &&
                             row.kind != ControlKind::kPicture &&
                             row.kind != ControlKind::kPanel;
    const bool listed = std::find(std::begin(main_form::kTabOrder),
                                  std::end(main_form::kTabOrder),
                                  MainControlAt(i)) !=
                        std::end(main_form::kTabOrder);
    EXPECT_EQ(listed, takes_focus) << row.name;
  }
}

TEST(MainFormTest, AboutDialog) {
  EXPECT_STREQ(about_form::kCaption, "About");
  EXPECT_EQ(about_form::kOuterWidth, 317);
  EXPECT_EQ(about_form::kOuterHeight, 140);
  ASSERT_EQ(std::size(about_form::kControls), 4u);
  const ControlRow& banner = about_form::kControls[0];
  EXPECT_EQ(banner.kind, ControlKind::kPicture);
  EXPECT_EQ(banner.left, -184);
  EXPECT_EQ(banner.width, 561);
  const ControlRow& contact = about_form::kControls[2];
  EXPECT_EQ(contact.look & (look::kBold | look::kUnderlined | look::kBlue),
            look::kBold | look::kUnderlined | look::kBlue);
  const ControlRow& close = about_form::kControls[3];
  EXPECT_STREQ(close.name, about_form::kCloseButton);
  EXPECT_EQ(close.kind, ControlKind::kButton);
  EXPECT_STREQ(close.text, "Close");
  EXPECT_EQ(close.left, 224);
  EXPECT_EQ(close.top, 72);
  // The only control that takes the focus.
  int buttons = 0;
  for (const ControlRow& row : about_form::kControls) {
    buttons += row.kind == ControlKind::kButton;
  }
  EXPECT_EQ(buttons, 1);
}

}  // namespace
}  // namespace qv
