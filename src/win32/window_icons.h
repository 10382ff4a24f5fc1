#pragma once
// A window's icons, from an icon resource that holds pictures of several
// sizes: the large one at the system's icon size (the task switcher), the
// small one at its small-icon size (the title bar, the task bar), each the
// resource's picture made for that size, in full colour with alpha where
// the resource has one.

#include <windows.h>

namespace qv {

class WindowIcons {
 public:
  // From the icon resource `resource` of `module`.
  WindowIcons(HINSTANCE module, int resource);
  ~WindowIcons();
  WindowIcons(const WindowIcons&) = delete;
  WindowIcons& operator=(const WindowIcons&) = delete;

  HICON big_icon() const { return big_; }
  HICON small_icon() const { return small_; }
  // Gives `window` both icons.
  void SetOn(HWND window) const;

 private:
  HICON big_ = nullptr;
  HICON small_ = nullptr;
};

}  // namespace qv
