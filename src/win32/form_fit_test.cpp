// Every caption of both forms fits its control, measured in the font that
// the window gives the control, at each scale the window is drawn at.

#include <windows.h>

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "form/about_form.h"
#include "form/main_form.h"
#include "win32/form_controls.h"
#include "win32/window_text.h"

namespace qv {
namespace {

// The room a classic check box leaves its caption: the box and a gap.
constexpr int kCheckBoxRoom = 13 + 4;
// A push button's caption keeps clear of its edges (frame and focus
// rectangle) on each side.
constexpr int kButtonMargin = 3;
// An edit box's frame (client edge) and its inner margins, top and bottom.
constexpr int kEditFrame = 3;

class ScreenDc {
 public:
  ScreenDc() : dc_(CreateCompatibleDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) DeleteDC(dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// The size that `text` needs in `font`: broken into lines `width` wide where
// `wrap` says so, else on one line.
SIZE Needs(HDC dc, HFONT font, const std::wstring& text, int width, bool wrap) {
  HGDIOBJ before = SelectObject(dc, font);
  RECT rect{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &rect,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS |
                (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, before);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void VerifyFits(std::span<const ControlRow> rows, const FormFonts& fonts,
                HDC dc) {
  for (const ControlRow& row : rows) {
    const std::wstring text = WideFromText(row.text);
    const HFONT font = fonts.For(row.look);
    const int width = fonts.Scale(row.width);
    const int height = fonts.Scale(row.height);
    SCOPED_TRACE(row.name);
    switch (row.kind) {
      case ControlKind::kLabel: {
        const SIZE needs =
            Needs(dc, font, text, width, (row.look & look::kWordWrap) != 0);
        EXPECT_LE(needs.cx, width);
        EXPECT_LE(needs.cy, height);
        break;
      }
      case ControlKind::kCheckBox: {
        if (text.empty()) break;
        const int room = width - fonts.Scale(kCheckBoxRoom);
        const SIZE needs = Needs(dc, font, text, room, false);
        EXPECT_LE(needs.cx, room);
        EXPECT_LE(needs.cy, height);
        break;
      }
      case ControlKind::kButton: {
        const int room = width - 2 * fonts.Scale(kButtonMargin);
        const SIZE needs = Needs(dc, font, text, room, false);
        EXPECT_LE(needs.cx, room);
        EXPECT_LE(needs.cy, height - 2 * fonts.Scale(kButtonMargin));
        break;
      }
      case ControlKind::kEdit:
      case ControlKind::kComboBox: {
        // One line of text in the box, whatever it holds.
        const SIZE needs = Needs(dc, font, L"Xg", width, false);
        EXPECT_LE(needs.cy, height - 2 * fonts.Scale(kEditFrame));
        break;
      }
      case ControlKind::kPicture:
      case ControlKind::kPanel:
        break;
    }
  }
}

class FormFitTest : public testing::TestWithParam<int> {};

TEST_P(FormFitTest, EveryCaptionFitsItsControl) {
  const ScreenDc dc;
  ASSERT_NE(dc.get(), nullptr);
  const FormFonts fonts(GetParam());
  {
    SCOPED_TRACE("main window");
    VerifyFits(main_form::kControls, fonts, dc.get());
  }
  {
    SCOPED_TRACE("About");
    VerifyFits(about_form::kControls, fonts, dc.get());
  }
}

// Dots per inch: 100 %, 125 %, 150 % and 200 %.
INSTANTIATE_TEST_SUITE_P(Scales, FormFitTest,
                         testing::Values(96, 120, 144, 192));

}  // namespace
}  // namespace qv
