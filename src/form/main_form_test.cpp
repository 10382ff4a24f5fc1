// The form tables: the main window's controls as the form lays them out,
// its keyboard order, and the About dialog's controls.

#include "form/main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "expected_main_form.h"
#include "form/about_form.h"
#include "version.h"

namespace qv {
namespace {

using test::ExpectedControl;
constexpr const auto& kForm = test::kExpectedMainForm;

TEST(MainFormTest, ControlsAsTheFormDescribes) {
  ASSERT_EQ(std::size(kForm), main_form::kControlCount);
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const ExpectedControl& want = kForm[i];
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
    const bool ticked =
        id == MainControl::Chk_Overwrite || id == MainControl::Chk_NonInterlace;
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
  EXPECT_EQ(std::string(main_form::kCaption),
            std::string("Quorvane Tool - Version ") + kVersion);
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

// The form's own geometry, whatever the table says: every control that
// shows something of its own (not a picture, a banner drawn from its corner
// and cut off by the window, nor the borderless panel that holds others)
// lies inside the window, and no two of them overlap by more than the one
// pixel where the form lets a check box touch its caption's label, so none
// hides another.
TEST(MainFormTest, EveryControlInsideTheWindowAndNoneHidingAnother) {
  struct Box {
    int left, top, right, bottom;
  };
  // Where a control lies in the window's client area.
  const auto box_of = [](const ControlRow& row) {
    Box box{row.left, row.top, row.left + row.width, row.top + row.height};
    for (const ControlRow& panel : main_form::kControls) {
      if (std::string_view(panel.name) == row.parent) {
        box = {box.left + panel.left, box.top + panel.top,
               box.right + panel.left, box.bottom + panel.top};
      }
    }
    return box;
  };
  const auto shows = [](const ControlRow& row) {
    return row.kind != ControlKind::kPicture && row.kind != ControlKind::kPanel;
  };
  constexpr int kTouch = 1;
  for (const ControlRow& row : main_form::kControls) {
    if (!shows(row)) continue;
    const Box inner = box_of(row);
    EXPECT_GT(row.width, 0) << row.name;
    EXPECT_GT(row.height, 0) << row.name;
    EXPECT_TRUE(inner.left >= 0 && inner.top >= 0 &&
                inner.right <= main_form::kClientWidth &&
                inner.bottom <= main_form::kClientHeight)
        << row.name << " reaches outside the window";
    for (const ControlRow& other : main_form::kControls) {
      if (&other == &row || !shows(other)) continue;
      const Box them = box_of(other);
      const int across =
          std::min(inner.right, them.right) - std::max(inner.left, them.left);
      const int down =
          std::min(inner.bottom, them.bottom) - std::max(inner.top, them.top);
      EXPECT_FALSE(across > kTouch && down > kTouch)
          << row.name << " overlaps " << other.name << " by " << across << " x "
          << down;
    }
  }
}

TEST(MainFormTest, TabOrder) {
  const char* const want[] = {
      "Cmd_Exit",         "Command6", "Command1",      "Chk_Overwrite",
      "Txt_Mame",         "lbl_prog", "Chk_Interlace", "Chk_AddDashes",
      "Chk_NonInterlace", "Button3",  "ComboBox1",     "ComboBox2",
      "Chk_D3d",          "Chk_240",  "Chk_vert"};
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
    const bool listed =
        std::find(std::begin(main_form::kTabOrder),
                  std::end(main_form::kTabOrder),
                  MainControlAt(i)) != std::end(main_form::kTabOrder);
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
  // Bold, and not drawn as a link: clicking it does nothing.
  EXPECT_EQ(contact.look & (look::kBold | look::kUnderlined | look::kBlue),
            look::kBold);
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
