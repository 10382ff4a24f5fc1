#pragma once
// A window's controls described as rows of a table, and the builder that
// makes widgets of them. A row reads like the form: name, kind, parent,
// left/top, width x height, caption or text, and how it looks.

#include <QFont>
#include <span>

class QWidget;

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
inline constexpr unsigned kOpaque = 1u << 3;       // paints its background
inline constexpr unsigned kUnderlined = 1u << 4;
inline constexpr unsigned kBlue = 1u << 5;
inline constexpr unsigned kReadOnly = 1u << 6;
inline constexpr unsigned kLight3D = 1u << 7;      // background: 3D light colour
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

// The font of both windows: "MS Sans Serif" at 8 points where the system has
// it, otherwise the nearest sans-serif at 8 points.
QFont FormFont();

// Creates the controls of `rows`, in order, as children of `window` (or of
// the panel a row names), each with its row's name as object name. Windowed
// controls (everything but labels and pictures) are raised above labels and
// pictures, whatever their order, so a label never paints over a box.
void BuildForm(std::span<const ControlRow> rows, QWidget* window);

// Sets the keyboard order of the named controls of `window`, first to last.
void SetTabOrder(std::span<const char* const> names, QWidget* window);

}  // namespace qv
