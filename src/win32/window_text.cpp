/*
 * Converts between the program's strings and wide strings, either as encoded text or one byte to
 * one character, and reads a window's text.
 */
#include "win32/window_text.h"

#include "platform/wide_text_win32.h"

namespace qv {

std::wstring WideFromText(const std::string& text) {
  std::wstring wide;
  // When Widen fails, the bytes are shown one by one instead.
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
    // Character 0xE9 becomes the byte E9; 0x20AC does not fit and becomes '?'.
    bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
  }
  return bytes;
}

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One place more for the terminating null, which the resize cuts off: "abc" takes 4 and ends as
  // 3.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace qv
