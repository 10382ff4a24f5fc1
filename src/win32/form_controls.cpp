#include "win32/form_controls.h"

#include <cstring>
#include <string_view>

#include "platform/win32_text.h"

namespace qv {
namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD,
                      LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The form's face where the system has it, else the dialogs' own.
const wchar_t* FaceOnThisSystem() {
  static constexpr wchar_t kForm[] = L"MS Sans Serif";
  static_assert(sizeof(kForm) / sizeof(wchar_t) == sizeof(kFontFace));
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::memcpy(wanted.lfFaceName, kForm, sizeof(kForm));
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFace,
                      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found ? kForm : L"MS Shell Dlg";
}

HFONT MakeFont(int height, bool bold, bool underlined, const wchar_t* face) {
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                     underlined ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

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
      if (look & look::kWordWrap) {
        align = (look & look::kRightAligned) ? SS_RIGHT : SS_LEFT;
      }
      return {L"STATIC", align | SS_NOPREFIX, 0};
    }
    case ControlKind::kButton:
      return {L"BUTTON",
              static_cast<DWORD>((look & look::kDefaultButton)
                                     ? BS_DEFPUSHBUTTON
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

}  // namespace

FormFonts::FormFonts() {
  HDC screen = GetDC(nullptr);
  dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;
  const int height = MulDiv(kFontPoints, dpi_, 72);
  const wchar_t* face = FaceOnThisSystem();
  plain_ = MakeFont(height, false, false, face);
  bold_ = MakeFont(height, true, false, face);
  bold_underlined_ = MakeFont(height, true, true, face);
}

FormFonts::~FormFonts() {
  for (HFONT font : {plain_, bold_, bold_underlined_}) {
    if (font) DeleteObject(font);
  }
}

HFONT FormFonts::For(unsigned look) const {
  if (look & look::kUnderlined) return bold_underlined_;
  return (look & look::kBold) ? bold_ : plain_;
}

std::vector<HWND> CreateFormControls(HWND window, HINSTANCE instance,
                                     std::span<const ControlRow> rows,
                                     std::span<const std::size_t> creation,
                                     const FormFonts& fonts) {
  std::vector<HWND> controls(rows.size(), nullptr);
  std::vector<bool> made(rows.size(), false);
  auto make = [&](std::size_t index) {
    if (made[index]) return;
    made[index] = true;
    const ControlRow& row = rows[index];
    const WindowClassAndStyle kind = ClassOf(row);
    if (kind.window_class == nullptr) return;
    const POINT offset = ParentOffset(rows, row);
    int height = row.height;
    if (row.kind == ControlKind::kComboBox) {
      height += kListItemHeight * kListItemsShown;
    }
    const std::wstring text =
        row.kind == ControlKind::kEdit ? std::wstring() : WideFromText(row.text);
    HWND control = CreateWindowExW(
        kind.extended_style, kind.window_class, text.c_str(),
        WS_CHILD | WS_VISIBLE | kind.style, fonts.Scale(offset.x + row.left),
        fonts.Scale(offset.y + row.top), fonts.Scale(row.width),
        fonts.Scale(height), window,
        reinterpret_cast<HMENU>(
            static_cast<INT_PTR>(kFirstControlId + static_cast<int>(index))),
        instance, nullptr);
    SendMessageW(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts.For(row.look)), FALSE);
    if (row.kind == ControlKind::kComboBox) {
      // The box as high as the form has it, the list's items 13 pixels.
      const int box_height =
          static_cast<int>(SendMessageW(control, CB_GETITEMHEIGHT,
                                        static_cast<WPARAM>(-1), 0));
      RECT outside{};
      GetWindowRect(control, &outside);
      const int frame = (outside.bottom - outside.top) - box_height;
      SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                   fonts.Scale(row.height) - frame);
      SendMessageW(control, CB_SETITEMHEIGHT, 0, fonts.Scale(kListItemHeight));
    }
    controls[index] = control;
  };
  for (std::size_t index : creation) make(index);
  for (std::size_t index = 0; index < rows.size(); ++index) make(index);
  return controls;
}

std::wstring WideFromText(const std::string& text) {
  std::wstring wide;
  if (Widen(text, &wide)) return wide;
  return WideFromBytes(text);
}

std::string TextFromWide(const std::wstring& wide) { return Narrow(wide); }

std::wstring WideFromBytes(const std::string& bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (unsigned char byte : bytes) wide.push_back(static_cast<wchar_t>(byte));
  return wide;
}

std::string BytesFromWide(const std::wstring& wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (wchar_t c : wide) {
    bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
  }
  return bytes;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

RECT CentredOnDesktop(int width, int height) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int left = work.left + ((work.right - work.left) - width) / 2;
  const int top = work.top + ((work.bottom - work.top) - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace qv
