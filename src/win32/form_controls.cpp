/*
 * Turns a form's table of rows into child windows and keeps them at the table's measures. ClassOf
 * picks the window class and styles for a row, CreateFormControls makes the windows, and
 * PlaceControl gives a control its font, place and size, both at creation and when
 * PlaceFormControls runs for a new scale. The returned vector runs parallel to the rows, so one
 * index serves both. Separately, StopInputWhile puts a procedure in front of a control's own that
 * swallows user input while a flag holds.
 */
#include "win32/form_controls.h"

#include <string_view>

#include "win32/scaled_controls.h"
#include "win32/window_text.h"

namespace qv {
namespace {

// A null window_class means that the row gets no window of its own.
struct WindowClassAndStyle {
  const wchar_t* window_class;
  DWORD style;
  DWORD extended_style;
};

WindowClassAndStyle ClassOf(const ControlRow& row) {
  const unsigned look = row.look;
  switch (row.kind) {
    case ControlKind::kPicture:
      // Pictures are painted by the window as its background.
      return {nullptr, 0, 0};
    case ControlKind::kLabel: {
      DWORD align = SS_LEFTNOWORDWRAP;
      // Right alignment counts only together with word wrap; a label without wrap is always
      // left-aligned.
      if (look & look::kWordWrap) {
        align = (look & look::kRightAligned) ? SS_RIGHT : SS_LEFT;
      }
      return {L"STATIC", align | SS_NOPREFIX, 0};
    }
    case ControlKind::kButton:
      return {
          L"BUTTON",
          static_cast<DWORD>((look & look::kDefaultButton) ? BS_DEFPUSHBUTTON
                                                           : BS_PUSHBUTTON) |
              WS_TABSTOP,
          0};
    case ControlKind::kPanel:
      return {nullptr, 0, 0};
    case ControlKind::kEdit:
      return {L"EDIT",
              static_cast<DWORD>(ES_AUTOHSCROLL | WS_TABSTOP |
                                 ((look & look::kReadOnly) ? ES_READONLY : 0)),
              WS_EX_CLIENTEDGE};
    case ControlKind::kCheckBox:
      // The mark is the model's: a click only tells the model.
      return {L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0};
    case ControlKind::kComboBox:
      return {L"COMBOBOX",
              CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
  }
  return {nullptr, 0, 0};
}

// The offset of `row`'s parent in the window: a panel's place, or none.
POINT ParentOffset(std::span<const ControlRow> rows, const ControlRow& row) {
  if (std::string_view(row.parent) == kWindow) return {0, 0};
  // Looks one level up, in unscaled form pixels: a row at left 10 in a panel at left 100 ends at
  // 110. A parent name not in the table counts as the window itself.
  for (const ControlRow& other : rows) {
    if (std::string_view(other.name) == row.parent) {
      return {other.left, other.top};
    }
  }
  return {0, 0};
}

// How far a drop-down list reaches below the box: eight items.
constexpr int kListItemHeight = 13;
constexpr int kListItemsShown = 8;

// Window properties that hold the replaced procedure and the flag's address; the first also marks
// a control as already hooked.
constexpr wchar_t kFormerProcedure[] = L"qv.form.procedure";
constexpr wchar_t kInputStopped[] = L"qv.form.stopped";

// What the user does to a control: keys (but Alt with another key, which
// the window's system menu and Alt+F4 need, apart from Alt+arrows, which
// drop a list down) and the mouse.
bool IsUserInput(UINT message, WPARAM wparam) {
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return true;
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_UNICHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_CONTEXTMENU:
      return true;
    case WM_SYSKEYDOWN:
      return wparam == VK_DOWN || wparam == VK_UP;
    default:
      return false;
  }
}

LRESULT CALLBACK InputStopProcedure(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) {
  // Both are read before WM_NCDESTROY removes them, because the former procedure is still called
  // at the end.
  const auto former =
      reinterpret_cast<WNDPROC>(GetPropW(window, kFormerProcedure));
  const auto* stopped =
      static_cast<const bool*>(GetPropW(window, kInputStopped));
  if (IsUserInput(message, wparam) && stopped != nullptr && *stopped) {
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(former));
    RemovePropW(window, kFormerProcedure);
    RemovePropW(window, kInputStopped);
  }
  return CallWindowProcW(former, window, message, wparam, lparam);
}

BOOL CALLBACK StopInputOfChild(HWND child, LPARAM stopped) {
  StopInputWhile(child, reinterpret_cast<const bool*>(stopped));
  return TRUE;
}

}  // namespace

void StopInputWhile(HWND control, const bool* stopped) {
  // Hooking twice would store InputStopProcedure as its own former procedure and recurse without
  // end. A second call therefore changes nothing, and the first flag stays in force.
  if (control == nullptr || GetPropW(control, kFormerProcedure) != nullptr) {
    return;
  }
  SetPropW(control, kInputStopped,
           const_cast<void*>(static_cast<const void*>(stopped)));
  SetPropW(control, kFormerProcedure,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(
               control, GWLP_WNDPROC,
               reinterpret_cast<LONG_PTR>(&InputStopProcedure))));
  // EnumChildWindows reaches deeper descendants by itself, and the callback enumerates again from
  // each child; the check at the top makes the repeated visits harmless.
  EnumChildWindows(control, StopInputOfChild,
                   reinterpret_cast<LPARAM>(stopped));
}

// Reads the style the control is created with, so the answer follows the tab stop; rows without a
// window have style 0 and give false.
bool TakesFocus(const ControlRow& row) {
  return (ClassOf(row).style & WS_TABSTOP) != 0;
}

namespace {

// Puts the control of `rows[index]` at the form's measures at the scale of
// `fonts`, in its font.
void PlaceControl(HWND control, std::span<const ControlRow> rows,
                  std::size_t index, const FormFonts& fonts) {
  const ControlRow& row = rows[index];
  const POINT offset = ParentOffset(rows, row);
  int height = row.height;
  if (row.kind == ControlKind::kComboBox) {
    // The height given to a drop-down combo box includes its open list: a row 21 high asks for 21
    // + 13 * 8 = 125, before scaling.
    height += kListItemHeight * kListItemsShown;
  }
  // The parts the system sizes by its own scale follow this one, from the
  // first message on.
  if (row.kind == ControlKind::kCheckBox) DrawCheckBoxAt(control, fonts.dpi());
  if (row.kind == ControlKind::kComboBox) DrawComboBoxAt(control, fonts.dpi());
  SendMessageW(control, WM_SETFONT,
               reinterpret_cast<WPARAM>(fonts.For(row.look)), FALSE);
  SetWindowPos(control, nullptr, fonts.Scale(offset.x + row.left),
               fonts.Scale(offset.y + row.top), fonts.Scale(row.width),
               fonts.Scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
  if (row.kind == ControlKind::kComboBox) {
    // The box as high as the form has it, the list's items 13 pixels.
    const int box_height = static_cast<int>(
        SendMessageW(control, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    RECT outside{};
    GetWindowRect(control, &outside);
    // Index -1 means the selection field, which excludes the frame. If the closed box is 24 high
    // and the field 18, the frame is 6, and a scaled row height of 21 needs a field of 15.
    const int frame = (outside.bottom - outside.top) - box_height;
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 fonts.Scale(row.height) - frame);
    SendMessageW(control, CB_SETITEMHEIGHT, 0, fonts.Scale(kListItemHeight));
  }
}

}  // namespace

std::vector<HWND> CreateFormControls(HWND window, HINSTANCE instance,
                                     std::span<const ControlRow> rows,
                                     std::span<const std::size_t> creation,
                                     const FormFonts& fonts) {
  std::vector<HWND> controls(rows.size(), nullptr);
  // Marks the rows already dealt with, so the second pass skips those named in `creation`, and an
  // index listed twice makes one control.
  std::vector<bool> made(rows.size(), false);
  auto make = [&](std::size_t index) {
    if (made[index]) return;
    made[index] = true;
    const ControlRow& row = rows[index];
    const WindowClassAndStyle kind = ClassOf(row);
    if (kind.window_class == nullptr) return;
    // An edit box starts empty, whatever text its row has.
    const std::wstring text = row.kind == ControlKind::kEdit
                                  ? std::wstring()
                                  : WideFromText(row.text);
    // Made with no size, since PlaceControl sets the font and the scaled measures right after. The
    // menu argument carries the child's number: row 3 gets 103.
    HWND control = CreateWindowExW(
        kind.extended_style, kind.window_class, text.c_str(),
        WS_CHILD | WS_VISIBLE | kind.style, 0, 0, 0, 0, window,
        reinterpret_cast<HMENU>(
            static_cast<INT_PTR>(kFirstControlId + static_cast<int>(index))),
        instance, nullptr);
    PlaceControl(control, rows, index, fonts);
    controls[index] = control;
  };
  for (std::size_t index : creation) make(index);
  for (std::size_t index = 0; index < rows.size(); ++index) make(index);
  return controls;
}

void PlaceFormControls(std::span<const ControlRow> rows,
                       std::span<const HWND> controls, const FormFonts& fonts) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    if (controls[index] != nullptr) {
      PlaceControl(controls[index], rows, index, fonts);
    }
  }
}

RECT CentredOnDesktop(int width, int height) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The work area need not start at 0, as with a taskbar on the left. From 60 to 1920, a width of
  // 400 gives 60 + (1860 - 400) / 2 = 790.
  const int left = work.left + ((work.right - work.left) - width) / 2;
  const int top = work.top + ((work.bottom - work.top) - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace qv
