#include "win32/form_fonts.h"

#include <cstring>
#include <string>

#include "form/about_form.h"
#include "form/main_form.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

constexpr wchar_t kFormFace[] = L"MS Sans Serif";
static_assert(sizeof(kFormFace) / sizeof(wchar_t) == sizeof(kFontFace));
// The outline face closest to the form's, on every Windows since 2000.
constexpr wchar_t kOutlineFace[] = L"Microsoft Sans Serif";
constexpr wchar_t kDialogFace[] = L"MS Shell Dlg";
// The file of the form's face as made for 96 dots per inch.
constexpr wchar_t kFormFaceFile[] = L"sserife.fon";

// The room a classic check box leaves its caption: the box and a gap.
constexpr int kCheckBoxRoom = 13 + 4;
// A push button's caption keeps this clear of each edge.
constexpr int kButtonMargin = 3;
// An edit box's frame and inner margin, top and bottom.
constexpr int kEditFrame = 3;
// The smallest share of the scaled height a font may shrink to.
constexpr int kShrinkFloorPercent = 75;

// Which kind of face a look-up asks for.
enum class FaceKind { kBitmap, kOutline };

struct FaceQuery {
  FaceKind kind;
  bool found = false;
};

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD type,
                      LPARAM query) {
  auto* wanted = reinterpret_cast<FaceQuery*>(query);
  const bool bitmap = (type & RASTER_FONTTYPE) != 0;
  if (bitmap == (wanted->kind == FaceKind::kBitmap)) {
    wanted->found = true;
    return 0;
  }
  return 1;
}

// Whether the system has `face` as a font of that kind. The system's list
// of fonts is that of the scale the program started at: its bitmap fonts
// are those made for that scale only.
bool SystemHas(const wchar_t* face, FaceKind kind) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  FaceQuery query{kind};
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFace,
                      reinterpret_cast<LPARAM>(&query), 0);
  ReleaseDC(nullptr, screen);
  return query.found;
}

// The form's bitmap face at 96 dots per inch. A program started at another
// scale finds only the system's bitmap fonts for that scale, so the file
// of the one made for 96 is added from the system's fonts folder, for this
// program alone, for as long as it runs.
bool HasFormFaceAt96() {
  if (SystemHas(kFormFace, FaceKind::kBitmap)) return true;
  wchar_t windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring file =
      std::wstring(windows) + L"\\Fonts\\" + kFormFaceFile;
  if (AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr) == 0) return false;
  return SystemHas(kFormFace, FaceKind::kBitmap);
}

HFONT MakeFont(int height, bool bold, bool underlined, const wchar_t* face,
               bool outline) {
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                     underlined ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                     outline ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

// The size `text` needs in `font`: broken into lines `width` wide where
// `wrap` says so, else on one line.
SIZE Needs(HDC dc, HFONT font, const std::wstring& text, int width, bool wrap) {
  HGDIOBJ before = SelectObject(dc, font);
  RECT rect{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &rect,
            DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, before);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

bool CaptionsFit(std::span<const ControlRow> rows, const FormFonts& fonts,
                 HDC dc) {
  for (const ControlRow& row : rows) {
    std::wstring text;
    if (!Widen(row.text, &text)) return false;
    const HFONT font = fonts.For(row.look);
    const int width = fonts.Scale(row.width);
    const int height = fonts.Scale(row.height);
    SIZE needs{};
    int room_width = width;
    int room_height = height;
    switch (row.kind) {
      case ControlKind::kLabel:
        needs = Needs(dc, font, text, width, (row.look & look::kWordWrap) != 0);
        break;
      case ControlKind::kCheckBox:
        if (text.empty()) continue;
        room_width = width - fonts.Scale(kCheckBoxRoom);
        needs = Needs(dc, font, text, room_width, false);
        break;
      case ControlKind::kButton:
        room_width = width - 2 * fonts.Scale(kButtonMargin);
        room_height = height - 2 * fonts.Scale(kButtonMargin);
        needs = Needs(dc, font, text, room_width, false);
        break;
      case ControlKind::kEdit:
      case ControlKind::kComboBox:
        room_height = height - 2 * fonts.Scale(kEditFrame);
        needs = Needs(dc, font, L"Xg", width, false);
        break;
      case ControlKind::kPicture:
      case ControlKind::kPanel:
        continue;
    }
    if (needs.cx > room_width || needs.cy > room_height) return false;
  }
  return true;
}

FormFonts::FormFonts() : FormFonts(ScreenDpi()) {}

FormFonts::FormFonts(int dpi) : dpi_(dpi > 0 ? dpi : 96) {
  const int height = MulDiv(kFontPoints, dpi_, 72);
  // At 96 the form's own face, a bitmap font made for that scale; at other
  // scales, and where the system lacks it, an outline face. Each is asked
  // for by its kind, so that the choice is the same whatever scale the
  // program started at.
  const bool outline = dpi_ != 96 || !HasFormFaceAt96();
  const wchar_t* face = kFormFace;
  if (outline) {
    face = SystemHas(kOutlineFace, FaceKind::kOutline) ? kOutlineFace
           : SystemHas(kFormFace, FaceKind::kOutline)  ? kFormFace
                                                       : kDialogFace;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  const int floor = height * kShrinkFloorPercent / 100;
  for (int h = height; h >= floor; --h) {
    Make(h, face, outline);
    if (dc == nullptr || (CaptionsFit(main_form::kControls, *this, dc) &&
                          CaptionsFit(about_form::kControls, *this, dc))) {
      break;
    }
  }
  if (dc) DeleteDC(dc);
}

FormFonts::~FormFonts() { Release(); }

void FormFonts::Make(int height, const wchar_t* face, bool outline) {
  Release();
  plain_ = MakeFont(height, false, false, face, outline);
  bold_ = MakeFont(height, true, false, face, outline);
  bold_underlined_ = MakeFont(height, true, true, face, outline);
}

void FormFonts::Release() {
  for (HFONT* font : {&plain_, &bold_, &bold_underlined_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
}

HFONT FormFonts::For(unsigned look) const {
  if (look & look::kUnderlined) return bold_underlined_;
  return (look & look::kBold) ? bold_ : plain_;
}

}  // namespace qv
