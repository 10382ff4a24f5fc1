#include "win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>

#include "platform/paths.h"
#include "win32/form_pictures.h"
#include "win32/resource_ids.h"
#include "win32/system_colours.h"
#include "win32/window_text.h"

namespace qv {
namespace {

// On Windows the keyboard order is the order in which the controls are
// made: the form's keyboard order first, then the rest.
std::array<std::size_t, std::size(main_form::kTabOrder)> CreationOrder() {
  std::array<std::size_t, std::size(main_form::kTabOrder)> order{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<std::size_t>(main_form::kTabOrder[i]);
  }
  return order;
}

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_APPWINDOW;

// A control's text as the model holds it, and as the control shows it.
std::wstring Shown(ControlText kind, const std::string& text) {
  return kind == ControlText::kBytes ? WideFromBytes(text) : WideFromText(text);
}

std::string Held(MainControl id, const std::wstring& text) {
  return TextOf(id) == ControlText::kBytes ? BytesFromWide(text)
                                           : TextFromWide(text);
}

// Item `index` of a combo box's list.
std::wstring ComboItem(HWND combo, std::size_t index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  std::wstring item(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1,
                    L'\0');
  SendMessageW(combo, CB_GETLBTEXT, index,
               reinterpret_cast<LPARAM>(item.data()));
  item.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
  return item;
}

// A check box with no caption of its own shows its keyboard focus on the
// label that is its caption: the box tells the label when the focus comes
// and goes, and the label draws the focus rectangle around its text.
constexpr UINT_PTR kCaptionFocusId = 1;

LRESULT CALLBACK CaptionedBoxProcedure(HWND box, UINT message, WPARAM wparam,
                                       LPARAM lparam, UINT_PTR,
                                       DWORD_PTR label) {
  if (message == WM_SETFOCUS || message == WM_KILLFOCUS ||
      message == WM_UPDATEUISTATE) {
    InvalidateRect(reinterpret_cast<HWND>(label), nullptr, TRUE);
  }
  return DefSubclassProc(box, message, wparam, lparam);
}

LRESULT CALLBACK CaptionProcedure(HWND label, UINT message, WPARAM wparam,
                                  LPARAM lparam, UINT_PTR, DWORD_PTR box) {
  const LRESULT result = DefSubclassProc(label, message, wparam, lparam);
  const HWND owner = reinterpret_cast<HWND>(box);
  if (message == WM_PAINT && GetFocus() == owner &&
      !(SendMessageW(owner, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
    HDC dc = GetDC(label);
    const HGDIOBJ old_font = SelectObject(
        dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT client{};
    GetClientRect(label, &client);
    RECT text = client;
    const std::wstring caption = WindowText(label);
    const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
    const UINT wrap =
        (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CALCRECT | DT_NOPREFIX | wrap);
    if ((style & SS_TYPEMASK) == SS_RIGHT) {
      OffsetRect(&text, client.right - text.right, 0);
    }
    InflateRect(&text, 1, 0);
    IntersectRect(&text, &text, &client);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    DrawFocusRect(dc, &text);
    SelectObject(dc, old_font);
    ReleaseDC(label, dc);
  }
  return result;
}

// Ctrl+A in an edit box selects its whole text (the system's own edit box
// takes it as a character and beeps).
constexpr UINT_PTR kSelectAllId = 2;
constexpr WPARAM kCtrlA = 1;

LRESULT CALLBACK SelectAllProcedure(HWND edit, UINT message, WPARAM wparam,
                                    LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_CHAR && wparam == kCtrlA) {
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  return DefSubclassProc(edit, message, wparam, lparam);
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, Disk& disk, ProcessRunner& runner,
                       const std::string& program_folder)
    : instance_(instance),
      fonts_(std::make_unique<FormFonts>()),
      icons_(instance, QV_ICON_PROGRAM),
      model_(*this, disk, runner) {
  // A fixed single border; only the system menu with its close box.
  CreateDialogWindow(instance, nullptr, kStyle, kExtendedStyle);
  SetWindowTextW(handle(), WideFromText(main_form::kCaption).c_str());
  RECT outside{0, 0, fonts_->Scale(main_form::kClientWidth),
               fonts_->Scale(main_form::kClientHeight)};
  AdjustWindowRectEx(&outside, kStyle, FALSE, kExtendedStyle);
  const RECT place = CentredOnDesktop(outside.right - outside.left,
                                      outside.bottom - outside.top);
  SizeToForm(place.left, place.top);

  icons_.SetOn(handle());
  banner_.Load(instance, kBannerResources, fonts_->dpi());
  strip_.Load(instance, kStripResources, fonts_->dpi());

  const auto order = CreationOrder();
  controls_ = CreateFormControls(handle(), instance, main_form::kControls,
                                 order, *fonts_);
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    if (Row(caption.control).kind != ControlKind::kCheckBox) continue;
    HWND box = Control(caption.control);
    HWND label = Control(caption.label);
    SetWindowSubclass(box, CaptionedBoxProcedure, kCaptionFocusId,
                      reinterpret_cast<DWORD_PTR>(label));
    SetWindowSubclass(label, CaptionProcedure, kCaptionFocusId,
                      reinterpret_cast<DWORD_PTR>(box));
  }
  SetWindowSubclass(Control(MainControl::Txt_Mame), SelectAllProcedure,
                    kSelectAllId, 0);
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    if (InPanel(MainControlAt(i)))
      StopInputWhile(controls_[i], &panel_stopped_);
  }
  // Enter on a control that is not a button clicks About.
  SendMessageW(handle(), DM_SETDEFID,
               kFirstControlId + static_cast<int>(MainControl::Command6), 0);
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    ControlChanged(MainControlAt(i));
  }

  about_ =
      std::make_unique<AboutWindow>(instance, handle(), fonts_->dpi(), quit_);
  model_.Create(program_folder);
  model_.UseListingCache(ListingCacheFolder());
  model_.UseSurroundings(SystemSurroundings());
}

MainWindow::~MainWindow() { about_.reset(); }

void MainWindow::SetEmulatorPath(const std::string& path) {
  SetWindowTextW(Control(MainControl::Txt_Mame), WideFromText(path).c_str());
}

int MainWindow::Run() {
  ShowWindow(handle(), SW_SHOWNORMAL);
  UpdateWindow(handle());
  // No control is named to take the focus: the first in the keyboard order
  // takes it.
  SendMessageW(handle(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(Control(main_form::kTabOrder[0])),
               TRUE);
  while (HandleNextMessage({handle()}, quit_)) {
  }
  return quit_.code;
}

void MainWindow::ControlChanged(MainControl id) {
  if (id == MainControl::Frame1) {
    // The panel is no window. Disabled, it stops the user's input to its
    // controls and takes them out of the keyboard order; their own flags
    // and their look stay, so the status line stays readable during a run.
    panel_stopped_ = !model_.Enabled(MainControl::Frame1);
    for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
      const MainControl child = MainControlAt(i);
      HWND control = Control(child);
      if (!InPanel(child) || control == nullptr || !TakesFocus(Row(child))) {
        continue;
      }
      LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
      style = panel_stopped_ ? (style & ~static_cast<LONG_PTR>(WS_TABSTOP))
                             : (style | WS_TABSTOP);
      SetWindowLongPtrW(control, GWL_STYLE, style);
    }
    return;
  }
  HWND control = Control(id);
  if (control == nullptr) return;
  drawing_ = true;
  EnableWindow(control, model_.Enabled(id) ? TRUE : FALSE);
  switch (Row(id).kind) {
    case ControlKind::kCheckBox:
      SendMessageW(control, BM_SETCHECK,
                   model_.Ticked(id) ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::kEdit: {
      const std::wstring text = Shown(model_.TextKind(id), model_.Text(id));
      if (WindowText(control) != text) {
        SetWindowTextW(control, text.c_str());
      }
      if (id == MainControl::lbl_prog) {
        SendMessageW(control, EM_SETSEL, 0, 0);
        UpdateWindow(control);
      }
      break;
    }
    case ControlKind::kComboBox: {
      const ControlText kind = model_.TextKind(id);
      const std::vector<std::string>& items = model_.Items(id);
      const LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
      const bool same = ListShows(
          items, static_cast<std::size_t>(std::max<LRESULT>(count, 0)),
          [&](std::size_t i, const std::string& item) {
            return ComboItem(control, i) == Shown(kind, item);
          });
      if (!same) {
        SendMessageW(control, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : items) {
          SendMessageW(control, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(Shown(kind, item).c_str()));
        }
      }
      if (SendMessageW(control, CB_GETCURSEL, 0, 0) != model_.Selected(id)) {
        SendMessageW(control, CB_SETCURSEL,
                     static_cast<WPARAM>(model_.Selected(id)), 0);
      }
      const std::wstring text = Shown(kind, model_.Text(id));
      if (WindowText(control) != text) SetWindowTextW(control, text.c_str());
      break;
    }
    default:
      break;
  }
  drawing_ = false;
}

void MainWindow::Focus(MainControl id) {
  // While the window is the active one, or holds the focus (a control that
  // is being disabled may have lost it already).
  HWND focus = GetFocus();
  const bool holds =
      focus != nullptr && (focus == handle() || IsChild(handle(), focus));
  if (!holds && GetActiveWindow() != handle()) return;
  SendMessageW(handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)),
               TRUE);
}

void MainWindow::SetBusy(bool busy) {
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void MainWindow::ShowBox(const FormBox& box) {
  const std::wstring text = box.text_is_listing_bytes ? WideFromBytes(box.text)
                                                      : WideFromText(box.text);
  const std::wstring caption = WideFromText(box.caption);
  const UINT icon = box.icon == BoxIcon::kError ? MB_ICONERROR : 0;
  HWND owner = IsWindowVisible(handle()) ? handle() : nullptr;
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | icon);
}

void MainWindow::ShowAbout() { about_->ShowModal(fonts_->dpi()); }

void MainWindow::RunPicker(PickerRequest& request) {
  // Room for a long path; the name starts as the request gives it.
  std::wstring file = WideFromText(request.file_name);
  file.resize(32768, L'\0');
  const std::wstring title = WideFromText(request.title);
  // Each entry's text, then its pattern; an empty text ends the list.
  std::wstring filter;
  for (const PickerRequest::Filter& entry : request.filters) {
    filter += WideFromText(entry.text);
    filter.push_back(L'\0');
    filter += WideFromText(entry.pattern);
    filter.push_back(L'\0');
  }
  filter.push_back(L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = handle();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = title.c_str();
  // Neither the file nor its folder has to exist; the read-only box is
  // hidden; the dialog can be resized.
  dialog.Flags =
      OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&dialog)) {
    request.file_name = TextFromWide(std::wstring(file.c_str()));
  }
}

void MainWindow::Pump() {
  PumpMessages({handle(), about_ ? about_->handle() : nullptr}, quit_);
}

void MainWindow::Sleep(int milliseconds, const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  HandleMessagesUntil(done, end);
}

void MainWindow::WaitUntil(const std::function<bool()>& done) {
  HandleMessagesUntil(done, std::nullopt);
}

void MainWindow::HandleMessagesUntil(const std::function<bool()>& done,
                                     std::optional<ULONGLONG> end) {
  // Woken by any message, and every few milliseconds to ask `done` again.
  constexpr ULONGLONG kAskEveryMs = 15;
  for (;;) {
    Pump();
    if (done()) return;
    ULONGLONG wait = kAskEveryMs;
    if (end) {
      const ULONGLONG now = GetTickCount64();
      if (now >= *end) return;
      wait = std::min(wait, *end - now);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void MainWindow::RequestTermination() { PostQuitMessage(0); }

void MainWindow::PaintBackground(HDC dc) {
  RECT client{};
  GetClientRect(handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  const std::pair<MainControl, const ScaledPicture*> shown[] = {
      {MainControl::Image1, &banner_}, {MainControl::Image2, &strip_}};
  for (const auto& [id, picture] : shown) {
    const ControlRow& row = Row(id);
    picture->Draw(dc, {fonts_->Scale(row.left), fonts_->Scale(row.top),
                       fonts_->Scale(row.left + row.width),
                       fonts_->Scale(row.top + row.height)});
  }
}

void MainWindow::SizeToForm(int left, int top) {
  const int width = fonts_->Scale(main_form::kClientWidth);
  const int height = fonts_->Scale(main_form::kClientHeight);
  RECT outside{0, 0, width, height};
  AdjustWindowRectEx(&outside, kStyle, FALSE, kExtendedStyle);
  SetWindowPos(handle(), nullptr, left, top, outside.right - outside.left,
               outside.bottom - outside.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Measured again: the frame the system gave the window decides.
  RECT client{};
  GetClientRect(handle(), &client);
  RECT now{};
  GetWindowRect(handle(), &now);
  SetWindowPos(handle(), nullptr, 0, 0,
               now.right - now.left + width - client.right,
               now.bottom - now.top + height - client.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

void MainWindow::Rescale(int dpi, const RECT& suggested) {
  auto fonts = std::make_unique<FormFonts>(dpi);
  PlaceFormControls(main_form::kControls, controls_, *fonts);
  // The controls hold the new fonts now: the old ones may go.
  fonts_ = std::move(fonts);
  banner_.Load(instance_, kBannerResources, dpi);
  strip_.Load(instance_, kStripResources, dpi);
  SizeToForm(suggested.left, suggested.top);
  // Every control painted afresh, down to those inside a control.
  RedrawWindow(handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

INT_PTR MainWindow::ColourStatic(HDC dc, HWND control) {
  // Labels on the window itself lie over the banner: they paint only their
  // text while it reads there. Those of the panel, and the check boxes,
  // paint the window's colour, so that their text is drawn afresh when they
  // are disabled and enabled again.
  TextPlace place = TextPlace::kOnFace;
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    if (controls_[i] != control) continue;
    const MainControl id = MainControlAt(i);
    const ControlRow& row = Row(id);
    if (id == MainControl::lbl_prog) {
      place = TextPlace::kStatusLine;
    } else if (row.kind == ControlKind::kLabel && !InPanel(id) &&
               !(row.look & look::kOpaque)) {
      place = TextPlace::kOverArtwork;
    }
  }
  const TextColours colours =
      ColoursOf(place, IsWindowEnabled(control) != FALSE);
  SetTextColor(dc, colours.text);
  if (place == TextPlace::kStatusLine) {
    SetBkColor(dc, GetSysColor(colours.background));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(colours.background));
  }
  SetBkMode(dc, TRANSPARENT);
  if (colours.background < 0) {
    return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
  }
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(colours.background));
}

void MainWindow::Command(int id, int code, HWND control) {
  if (id == IDCANCEL) return;  // Escape does nothing in this window
  const int index = id - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(main_form::kControlCount) ||
      drawing_) {
    return;
  }
  const MainControl which = MainControlAt(static_cast<std::size_t>(index));
  switch (Row(which).kind) {
    case ControlKind::kButton:
    case ControlKind::kCheckBox:
      if (code == BN_CLICKED) model_.Click(which);
      break;
    case ControlKind::kEdit:
      if (code == EN_CHANGE) {
        model_.Edit(which, Held(which, WindowText(control)));
      }
      break;
    case ControlKind::kComboBox:
      if (code == CBN_SELCHANGE) {
        model_.Select(
            which, static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0)));
      } else if (code == CBN_EDITCHANGE) {
        model_.Edit(which, Held(which, WindowText(control)));
      }
      break;
    default:
      break;
  }
}

bool MainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam,
                        INT_PTR& result) {
  switch (message) {
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wparam));
      result = TRUE;
      return true;
    case WM_CTLCOLORSTATIC:
      result = ColourStatic(reinterpret_cast<HDC>(wparam),
                            reinterpret_cast<HWND>(lparam));
      return true;
    case kDpiChangedMessage:
      Rescale(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      result = 0;
      return true;
    case WM_SETCURSOR:
      // The hourglass over the whole window while a run works, but not
      // while a modal box or About has disabled it.
      if (busy_ && IsWindowEnabled(handle())) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
      }
      return false;
    case WM_COMMAND:
      Command(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      result = 0;
      return true;
    case WM_CLOSE:
      // Stays on screen during a run; the run then ends the program.
      model_.Close();
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace qv
