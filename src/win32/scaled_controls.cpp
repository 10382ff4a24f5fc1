#include "win32/scaled_controls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>

#include "win32/window_text.h"

namespace qv {
namespace {

constexpr UINT_PTR kScaledBoxId = 0x5143;
constexpr UINT_PTR kScaledComboId = 0x5144;

// The scale that `box` paints its glyph at on its own: that of its device.
int DeviceDpi(HWND box) {
  HDC dc = GetDC(box);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(box, dc);
  return dpi;
}

BOOL CALLBACK DrawCaption(HDC dc, LPARAM text, WPARAM format, int width,
                          int height) {
  RECT place{0, 0, width, height};
  DrawTextW(dc, reinterpret_cast<const wchar_t*>(text), -1, &place,
            static_cast<UINT>(format));
  return TRUE;
}

// Paints the whole box into `dc` (the control's own, or its parent's with
// the control's origin: a button paints in its parent's device context).
void Paint(HWND box, HDC dc, int dpi) {
  RECT client{};
  GetClientRect(box, &client);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);

  const auto font =
      reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  if (font) SelectObject(dc, font);
  // The caption keeps half a digit's width from the glyph.
  int digit = 0;
  GetCharWidthW(dc, L'0', L'0', &digit);
  const int gap = digit / 2;

  HWND parent = GetParent(box);
  if (parent == nullptr) parent = box;
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(box)));
  if (brush == nullptr) {
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(box)));
  }
  FillRect(dc, &client, brush);

  const int side = CheckGlyphSide(dpi);
  RECT glyph = client;
  glyph.right = glyph.left + side;
  RECT room = client;
  room.left += side + gap;

  // The caption on one line, a pixel in from the left, centred in height;
  // the glyph beside it at the caption's height.
  const std::wstring caption = WindowText(box);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP;
  RECT text = room;
  if (!caption.empty()) {
    DrawTextW(dc, caption.c_str(), -1, &text, format | DT_CALCRECT);
    OffsetRect(&text, 1, 0);
    const int height = text.bottom - text.top;
    text.top = room.top + ((room.bottom - room.top) - height) / 2;
    text.bottom = text.top + height;
    glyph.top = text.top;
    glyph.bottom = text.bottom;
  }
  const int spare = (glyph.bottom - glyph.top) - side;
  if (spare > 0) {
    glyph.bottom -= spare / 2 + 1;
    glyph.top = glyph.bottom - side;
  } else if (spare < 0) {
    glyph.top -= -spare / 2 + 1;
    glyph.bottom = glyph.top + side;
  }

  const LRESULT state = SendMessageW(box, BM_GETSTATE, 0, 0);
  const bool enabled = IsWindowEnabled(box) != FALSE;
  UINT look = DFCS_BUTTONCHECK;
  if (state & (BST_CHECKED | BST_INDETERMINATE)) look |= DFCS_CHECKED;
  if (state & BST_PUSHED) look |= DFCS_PUSHED;
  if (!enabled) look |= DFCS_INACTIVE;
  DrawFrameControl(dc, &glyph, DFC_BUTTON, look);

  if (!caption.empty()) {
    DrawStateW(dc, nullptr, DrawCaption,
               reinterpret_cast<LPARAM>(caption.c_str()),
               static_cast<WPARAM>(format), text.left, text.top,
               text.right - text.left, text.bottom - text.top,
               DST_COMPLEX | (enabled ? DSS_NORMAL : DSS_DISABLED));
    const bool hide_focus =
        (SendMessageW(box, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
    if ((state & BST_FOCUS) && !hide_focus) {
      InflateRect(&text, 1, 0);
      IntersectRect(&text, &text, &room);
      DrawFocusRect(dc, &text);
    }
  }
  RestoreDC(dc, saved);
}

// Messages upon which the system's check box paints itself at once,
// outside WM_PAINT.
bool PaintsAtOnce(UINT message) {
  switch (message) {
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_UPDATEUISTATE:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK ScaledBoxProcedure(HWND box, UINT message, WPARAM wparam,
                                    LPARAM lparam, UINT_PTR, DWORD_PTR dpi) {
  const int scale = static_cast<int>(dpi);
  if (message == WM_PAINT || message == WM_PRINTCLIENT) {
    if (DeviceDpi(box) == scale) {
      return DefSubclassProc(box, message, wparam, lparam);
    }
    if (message == WM_PRINTCLIENT) {
      Paint(box, reinterpret_cast<HDC>(wparam), scale);
      return 0;
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(box, &paint);
    if (dc) Paint(box, dc, scale);
    EndPaint(box, &paint);
    return 0;
  }
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(box, ScaledBoxProcedure, kScaledBoxId);
    return DefSubclassProc(box, message, wparam, lparam);
  }
  const LRESULT result = DefSubclassProc(box, message, wparam, lparam);
  if (PaintsAtOnce(message) && IsWindowVisible(box)) {
    HDC dc = GetDC(box);
    if (dc) {
      // What the control has just painted at its own scale is painted over.
      if (GetDeviceCaps(dc, LOGPIXELSY) != scale) Paint(box, dc, scale);
      ReleaseDC(box, dc);
    }
  }
  return result;
}

// The combo box's parts as the system lays them out, with a drop button
// `button_width` wide: inside its two-pixel sunken border, the text area
// one item high, the button at its right end, the edit box a pixel inside
// the rest.
struct ComboParts {
  RECT text;
  RECT button;
  RECT edit;
};

constexpr int kComboBorder = 2;
constexpr int kEditPadding = 1;

ComboParts PartsOf(HWND combo, int button_width) {
  RECT inner{};
  GetClientRect(combo, &inner);
  InflateRect(&inner, -kComboBorder, -kComboBorder);
  const int item_height = static_cast<int>(
      SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  ComboParts parts{};
  parts.text = inner;
  parts.text.bottom = inner.top + item_height;
  parts.button = parts.text;
  parts.button.left = parts.button.right - button_width;
  parts.text.right = parts.button.left;
  parts.edit = parts.text;
  InflateRect(&parts.edit, -kEditPadding, -kEditPadding);
  return parts;
}

// The system's scroll-bar width at `dpi`, as a program started there has
// it.
int ScrollWidthAt(int dpi, HWND window) {
  using ForDpi = int(WINAPI*)(int, UINT);
  const HMODULE user = GetModuleHandleW(L"user32.dll");
  const auto for_dpi =
      user ? reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
                 GetProcAddress(user, "GetSystemMetricsForDpi")))
           : nullptr;
  if (for_dpi) return for_dpi(SM_CXVSCROLL, static_cast<UINT>(dpi));
  return MulDiv(GetSystemMetrics(SM_CXVSCROLL), dpi, DeviceDpi(window));
}

struct ComboState {
  COMBOBOXINFO info{};
  ComboParts parts{};
  // The system's button is another width than the one at the form's scale.
  bool redrawn = false;
};

ComboState StateOf(HWND combo, int dpi) {
  ComboState state;
  state.info.cbSize = sizeof(state.info);
  if (!GetComboBoxInfo(combo, &state.info)) return state;
  const int width = ScrollWidthAt(dpi, combo);
  const int system = state.info.rcButton.right - state.info.rcButton.left;
  state.redrawn = system != width && !IsRectEmpty(&state.info.rcButton);
  state.parts = PartsOf(combo, state.redrawn ? width : system);
  return state;
}

// Marks a combo box whose edit box has been placed here.
constexpr wchar_t kEditPlaced[] = L"qv.combo.edit.placed";

// The edit box beside the button at the form's scale; one placed so before
// goes back where the system puts it once the button is the system's again.
void PlaceEdit(HWND combo, const ComboState& state) {
  const HWND edit = state.info.hwndItem;
  if (edit == nullptr || IsRectEmpty(&state.info.rcButton)) return;
  if (state.redrawn) {
    SetPropW(combo, kEditPlaced, reinterpret_cast<HANDLE>(1));
  } else if (RemovePropW(combo, kEditPlaced) == nullptr) {
    return;
  }
  const RECT& place = state.parts.edit;
  SetWindowPos(edit, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The button, and the frame around the edit box, where the form's scale
// has them; the edit box painted again where the system's wider button
// was drawn over it.
void PaintComboParts(HWND combo, const ComboState& state) {
  HDC dc = GetDC(combo);
  if (dc == nullptr) return;
  FrameRect(dc, &state.parts.text, GetSysColorBrush(COLOR_WINDOW));
  UINT look = DFCS_SCROLLCOMBOBOX;
  // Pressed while the list is down and the mouse button held.
  const bool pressed = (state.info.stateButton & STATE_SYSTEM_PRESSED) != 0 ||
                       (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0 &&
                        (GetKeyState(VK_LBUTTON) & 0x8000) != 0);
  if (pressed) look |= DFCS_PUSHED;
  if (!IsWindowEnabled(combo)) look |= DFCS_INACTIVE;
  RECT button = state.parts.button;
  DrawFrameControl(dc, &button, DFC_SCROLL, look);
  ReleaseDC(combo, dc);
  if (state.info.rcButton.left < state.parts.button.left &&
      state.info.hwndItem != nullptr) {
    RedrawWindow(state.info.hwndItem, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST &&
         message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL;
}

LRESULT CALLBACK ScaledComboProcedure(HWND combo, UINT message, WPARAM wparam,
                                      LPARAM lparam, UINT_PTR, DWORD_PTR dpi) {
  if (message == WM_NCDESTROY) {
    RemovePropW(combo, kEditPlaced);
    RemoveWindowSubclass(combo, ScaledComboProcedure, kScaledComboId);
    return DefSubclassProc(combo, message, wparam, lparam);
  }
  if (IsMouseMessage(message)) {
    // A press on the button where the form's scale has it is one on the
    // system's button.
    const ComboState state = StateOf(combo, static_cast<int>(dpi));
    const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    if (state.redrawn && PtInRect(&state.parts.button, at) &&
        !PtInRect(&state.info.rcButton, at)) {
      const RECT& system = state.info.rcButton;
      lparam = MAKELPARAM((system.left + system.right) / 2,
                          (system.top + system.bottom) / 2);
    }
    return DefSubclassProc(combo, message, wparam, lparam);
  }
  const LRESULT result = DefSubclassProc(combo, message, wparam, lparam);
  switch (message) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    case WM_SETFONT:
    case CB_SETITEMHEIGHT:
      PlaceEdit(combo, StateOf(combo, static_cast<int>(dpi)));
      break;
    case WM_PAINT:
    case WM_ENABLE: {
      const ComboState state = StateOf(combo, static_cast<int>(dpi));
      if (state.redrawn && IsWindowVisible(combo)) {
        PaintComboParts(combo, state);
      }
      break;
    }
    default:
      break;
  }
  return result;
}

}  // namespace

int CheckGlyphSide(int dpi) { return 12 * dpi / 96 + 1; }

void DrawCheckBoxAt(HWND box, int dpi) {
  // The same subclass again only takes the new scale.
  SetWindowSubclass(box, ScaledBoxProcedure, kScaledBoxId,
                    static_cast<DWORD_PTR>(dpi));
  InvalidateRect(box, nullptr, TRUE);
}

void DrawComboBoxAt(HWND combo, int dpi) {
  SetWindowSubclass(combo, ScaledComboProcedure, kScaledComboId,
                    static_cast<DWORD_PTR>(dpi));
  PlaceEdit(combo, StateOf(combo, dpi));
  // The edit box too: the system moves it without painting it.
  RedrawWindow(combo, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace qv
