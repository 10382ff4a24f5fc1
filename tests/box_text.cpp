// For the Windows window's test: writes the text of the message box
// captioned CAPTION (the system's own box, a dialog whose text control has
// the number 0xFFFF) to standard output, in UTF-8, as it shows it.
//
//   box_text.exe CAPTION
//
// Exit status 0, or 1 when no such box is open, 2 for wrong arguments.

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HWND box = FindWindowW(L"#32770", argv[1]);
  const HWND text = box ? GetDlgItem(box, 0xFFFF) : nullptr;
  if (text == nullptr) return 1;
  const int length = GetWindowTextLengthW(text);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  wide.resize(
      static_cast<std::size_t>(GetWindowTextW(text, wide.data(), length + 1)));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                                        static_cast<int>(wide.size()), nullptr,
                                        0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), bytes, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(),
            static_cast<DWORD>(utf8.size()), &written, nullptr);
  return 0;
}
