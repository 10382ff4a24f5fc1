#include "win32/about_window.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "form/about_form.h"
#include "win32/form_pictures.h"
#include "win32/resource_ids.h"

namespace qv {
namespace {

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
      quit_(quit) {
  // The toolkit's ordinary sizeable frame, only the system menu's close box.
  CreateDialogWindow(instance, owner,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
  SetWindowTextW(handle(), WideFromText(about_form::kCaption).c_str());
  icon_ = static_cast<HICON>(LoadImageW(instance,
                                        MAKEINTRESOURCEW(QV_ICON_ABOUT),
                                        IMAGE_ICON, 32, 32, 0));
  SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(handle(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(icon_));
  banner_.Load(instance, kBannerResources, fonts_->dpi());
  // Close is the only control that takes the focus.
  const std::size_t close = IndexOf(about_form::kCloseButton);
  controls_ = CreateFormControls(handle(), instance, about_form::kControls,
                                 std::span<const std::size_t>(&close, 1),
                                 *fonts_);
}

AboutWindow::~AboutWindow() {
  if (icon_) DestroyIcon(icon_);
}

void AboutWindow::ShowModal(int dpi) {
  RECT place{};
  if (last_closed_) {
    place = *last_closed_;
    if (dpi != fonts_->dpi()) {
      // Where it was, at the owner's scale now.
      place.right = place.left + MulDiv(place.right - place.left, dpi,
                                        fonts_->dpi());
      place.bottom = place.top + MulDiv(place.bottom - place.top, dpi,
                                        fonts_->dpi());
    }
  }
  if (dpi != fonts_->dpi()) Rescale(dpi);
  if (!last_closed_) {
    place = CentredOnDesktop(fonts_->Scale(about_form::kOuterWidth),
                             fonts_->Scale(about_form::kOuterHeight));
  }
  SetWindowPos(handle(), nullptr, place.left, place.top,
               place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  EnableWindow(owner_, FALSE);
  ShowWindow(handle(), SW_SHOW);
  SendMessageW(handle(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(
                   controls_[IndexOf(about_form::kCloseButton)]),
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
  last_closed_ = place;
  open_ = false;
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
  InvalidateRect(handle(), nullptr, TRUE);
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
      const ControlRow& contact = about_form::kControls[IndexOf("Label1")];
      if (control == controls_[IndexOf("Label1")] &&
          (contact.look & look::kBlue)) {
        SetTextColor(dc, RGB(0, 0, 255));
      }
      // The labels lie over the banner and the window's own background.
      result = reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
      return true;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        result = 0;  // Escape does nothing: there is no cancel button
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
      // The dialog can be resized: the system's suggestion is its place.
      const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(handle(), nullptr, suggested.left, suggested.top,
                   suggested.right - suggested.left,
                   suggested.bottom - suggested.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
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
