/*
 * Loads one icon resource at two system sizes and hands both pictures to a window. The object owns
 * the handles, and WM_SETICON does not take them over, so it must outlive the window's use of
 * them.
 */
#include "win32/window_icons.h"

namespace qv {
namespace {

HICON LoadIconOfSize(HINSTANCE module, int resource, int width, int height) {
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resource),
                                       IMAGE_ICON, width, height, 0));
}

}  // namespace

WindowIcons::WindowIcons(HINSTANCE module, int resource)
    : big_(LoadIconOfSize(module, resource, GetSystemMetrics(SM_CXICON),
                          GetSystemMetrics(SM_CYICON))),
      small_(LoadIconOfSize(module, resource, GetSystemMetrics(SM_CXSMICON),
                            GetSystemMetrics(SM_CYSMICON))) {}

WindowIcons::~WindowIcons() {
  // A null handle stands for a failed load; an icon loaded without LR_SHARED has to be destroyed
  // by its owner.
  if (big_) DestroyIcon(big_);
  if (small_) DestroyIcon(small_);
}

void WindowIcons::SetOn(HWND window) const {
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
  SendMessageW(window, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small_));
}

}  // namespace qv
