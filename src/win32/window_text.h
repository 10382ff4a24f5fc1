#pragma once
// The texts of windows and controls: the program's own text is UTF-8 and
// a window's is UTF-16; bytes that the listing gives (and list items) are
// shown one character each.

#include <windows.h>

#include <string>

namespace qv {

std::wstring WideFromText(const std::string& text);
std::string TextFromWide(const std::wstring& wide);
std::wstring WideFromBytes(const std::string& bytes);
std::string BytesFromWide(const std::wstring& wide);

// The text of `window`: a control's caption or contents, a window's title.
std::wstring WindowText(HWND window);

}  // namespace qv
