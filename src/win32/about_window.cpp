#include "win32/about_window.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "form/about_form.h"
#include "win32/form_pictures.h"
#include "win32/resource_ids.h"
#include "win32/system_colours.h"
#include "win32/window_text.h"

namespace qv {
namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The frame around a client area at `dpi` dots per inch: what the system
// adds to it for the title bar and the border.
RECT FrameAt(int dpi) {
  RECT frame{0, 0, 0, 0};
  using ForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  const HMODULE user = GetModuleHandleW(L"user32.dll");
  const auto for_dpi =
      user ? reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
                 GetProcAddress(user, "AdjustWindowRectExForDpi")))
           : nullptr;
  if (for_dpi) {
    for_dpi(&frame, kStyle, FALSE, 0, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  }
  return frame;
}

PlaceRect PlaceOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The part of the screen that `window` is on where windows may go.
PlaceRect WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                       &monitor)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
  }
  return PlaceOf(monitor.rcWork);
}

std::size_t IndexOf(const char* name) {
  for (std::size_t i = 0; i < std::size(about_form::kControls); ++i) {
    if (std::string_view(about_form::kControls[i].name) == name) return i;
  }
  return 0;
}

}  // namespace

AboutWindow::AboutWindow(HINSTANCE instance, HWND owner, int dpi,
                         QuitState& quit)
    : instance_(instance),
      owner_(owner),
      fonts_(std::make_unique<FormFonts>(dpi)),
      icons_(instance, QV_ICON_ABOUT),
      quit_(quit) {
  // A fixed frame, at the form's size at each scale; only the system
  // menu's close box.
  CreateDialogWindow(instance, owner, kStyle, 0);
  SetWindowTextW(handle(), WideFromText(about_form::kCaption).c_str());
  icons_.SetOn(handle());
  banner_.Load(instance, kBannerResources, fonts_->dpi());
  // Close is the only control that takes the focus.
  const std::size_t close = IndexOf(about_form::kCloseButton);
  controls_ =
      CreateFormControls(handle(), instance, about_form::kControls,
                         std::span<const std::size_t>(&close, 1), *fonts_);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::ShowModal(int dpi) {
  if (dpi != fonts_->dpi()) Rescale(dpi);
  // The form's size at the owner's scale, over the owner: where it was last
  // closed against it, else centred over it.
  const PlaceRect owner = OwnerPlace();
  const PlaceRect place =
      AboutPlace(owner, closed_at_, fonts_->Scale(about_form::kOuterWidth),
                 fonts_->Scale(about_form::kOuterHeight), WorkAreaOf(owner_));
  PlaceAt(place.left, place.top);
  EnableWindow(owner_, FALSE);
  ShowWindow(handle(), SW_SHOW);
  SendMessageW(
      handle(), WM_NEXTDLGCTL,
      reinterpret_cast<WPARAM>(controls_[IndexOf(about_form::kCloseButton)]),
      TRUE);
  open_ = true;
  while (open_ && HandleNextMessage({handle()}, quit_)) {
  }
  if (open_) Close();  // asked to end meanwhile
  // The owner first, so that it is the one activated again.
  EnableWindow(owner_, TRUE);
  ShowWindow(handle(), SW_HIDE);
}

void AboutWindow::Close() {
  RECT place{};
  GetWindowRect(handle(), &place);
  closed_at_ = AboutClosedAt{PlaceOf(place), OwnerPlace()};
  open_ = false;
}

PlaceRect AboutWindow::OwnerPlace() const {
  RECT owner{};
  GetWindowRect(owner_, &owner);
  return PlaceOf(owner);
}

void AboutWindow::PlaceAt(int left, int top) {
  const int width = fonts_->Scale(about_form::kOuterWidth);
  const int height = fonts_->Scale(about_form::kOuterHeight);
  const int dpi = fonts_->dpi();
  if (dpi == ScreenDpi()) {
    SetWindowPos(handle(), nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // At another scale than the system's, the frame the system draws is that
  // of its own scale: the client area is made the one that the form's
  // outside holds at this scale, and the frame goes around it.
  const RECT frame = FrameAt(dpi);
  const int client_width = width - (frame.right - frame.left);
  const int client_height = height - (frame.bottom - frame.top);
  SetWindowPos(handle(), nullptr, left, top, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(handle(), &client);
  SetWindowPos(handle(), nullptr, 0, 0, width + client_width - client.right,
               height + client_height - client.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void AboutWindow::PaintBackground(HDC dc) {
  RECT client{};
  GetClientRect(handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const ControlRow& row = about_form::kControls[IndexOf("Image1")];
  banner_.Draw(dc, {fonts_->Scale(row.left), fonts_->Scale(row.top),
                    fonts_->Scale(row.left + row.width),
                    fonts_->Scale(row.top + row.height)});
}

void AboutWindow::Rescale(int dpi) {
  auto fonts = std::make_unique<FormFonts>(dpi);
  PlaceFormControls(about_form::kControls, controls_, *fonts);
  // The controls hold the new fonts now: the old ones may go.
  fonts_ = std::move(fonts);
  banner_.Load(instance_, kBannerResources, dpi);
  // Every control painted afresh, down to those inside a control.
  RedrawWindow(handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool AboutWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam,
                         INT_PTR& result) {
  switch (message) {
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wparam));
      result = TRUE;
      return true;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      SetBkMode(dc, TRANSPARENT);
      // The labels lie over the banner and the window's own background;
      // a blue one is drawn as the system draws a link.
      TextPlace place = TextPlace::kOverArtwork;
      for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i] == control &&
            (about_form::kControls[i].look & look::kBlue)) {
          place = TextPlace::kLink;
        }
      }
      const TextColours colours =
          ColoursOf(place, IsWindowEnabled(control) != FALSE);
      SetTextColor(dc, colours.text);
      result = reinterpret_cast<INT_PTR>(
          colours.background < 0 || place == TextPlace::kLink
              ? GetStockObject(NULL_BRUSH)
              : GetSysColorBrush(colours.background));
      return true;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        Close();  // Escape, as in every dialog
        result = 0;
        return true;
      }
      if (id == kFirstControlId +
                    static_cast<int>(IndexOf(about_form::kCloseButton)) &&
          HIWORD(wparam) == BN_CLICKED) {
        Close();
        result = 0;
        return true;
      }
      return false;
    }
    case kDpiChangedMessage: {
      Rescale(HIWORD(wparam));
      // Where the system suggests, at the form's size at the new scale.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      PlaceAt(suggested.left, suggested.top);
      result = 0;
      return true;
    }
    case WM_CLOSE:
      Close();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace qv
