#pragma once
// A window's controls described as rows of a table. A row reads like the
// form: name, kind, parent, left/top, width x height, caption or text, and
// how it looks. Measures are pixels at 96 dots per inch. No toolkit in here:
// each window draws the table its own way.

namespace qv {

enum class ControlKind {
  kPicture,   // a picture drawn unscaled from the control's top-left corner
  kLabel,     // plain text, top-left aligned
  kButton,    // push button
  kPanel,     // borderless container for other controls
  kEdit,      // single-line edit box
  kCheckBox,  // check box; its caption is the text (often none)
  kComboBox,  // drop-down combo box whose text can also be typed in
};

// How a control looks and starts; combine with |.
namespace look {
inline constexpr unsigned kPlain = 0;
inline constexpr unsigned kBold = 1u << 0;
inline constexpr unsigned kWordWrap = 1u << 1;
inline constexpr unsigned kRightAligned = 1u << 2;
inline constexpr unsigned kOpaque = 1u << 3;  // paints its background
inline constexpr unsigned kUnderlined = 1u << 4;
inline constexpr unsigned kBlue = 1u << 5;
inline constexpr unsigned kReadOnly = 1u << 6;
inline constexpr unsigned kLight3D = 1u << 7;  // background: 3D light colour
inline constexpr unsigned kTicked = 1u << 8;
inline constexpr unsigned kDisabled = 1u << 9;
inline constexpr unsigned kDefaultButton = 1u << 10;
}  // namespace look

// The client area of the window itself, as a parent.
inline constexpr const char kWindow[] = "";

struct ControlRow {
  const char* name;
  ControlKind kind;
  const char* parent;  // kWindow, or the name of an earlier kPanel row
  int left;
  int top;
  int width;
  int height;
  const char* text;
  unsigned look;
};

// The font of both windows: this face at 8 points (11 pixels high at 96 dots
// per inch) where the system has it; bold where a row says so.
inline constexpr const char kFontFace[] = "MS Sans Serif";
inline constexpr int kFontPoints = 8;
inline constexpr int kFontPixels = 11;

}  // namespace qv
