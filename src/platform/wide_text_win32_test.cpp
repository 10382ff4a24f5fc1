// The edge between the program's text and the Windows calls, on the real
// system.

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/disk.h"

namespace qv {
namespace {

using namespace std::string_literals;

TEST(Win32TextTest, Utf8RoundTripsAndBadBytesAreRejected) {
  // Characters of one to four bytes. The four-byte one takes a surrogate pair in UTF-16, and the
  // empty string returns before any system call.
  const std::string good[] = {"", "plain", "caf\xc3\xa9",
                              "\xe6\x97\xa5\xe6\x9c\xac",
                              "\xf0\x9f\x98\x80 beyond the first plane"};
  for (const std::string& text : good) {
    std::wstring wide;
    ASSERT_TRUE(Widen(text, &wide)) << text;
    EXPECT_EQ(Narrow(wide), text);
  }
  EXPECT_EQ(Narrow(L"\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9");
  // A byte UTF-8 never uses, a sequence cut short, an overlong slash, an encoded surrogate, and an
  // embedded NUL, which is valid UTF-8 but which Widen refuses.
  const std::string bad[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80",
                             std::string("a\0b", 3)};
  for (const std::string& text : bad) {
    // Filled beforehand, so that the check for empty proves Widen clears its output on failure.
    std::wstring wide = L"left over";
    EXPECT_FALSE(Widen(text, &wide)) << ::testing::PrintToString(text);
    EXPECT_TRUE(wide.empty());
  }
}

TEST(Win32TextTest, ErrorCodesGiveTheSharedTexts) {
  struct Row {
    DWORD code;
    std::string text;
  };
  const Row rows[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kFileNotFound},
      {ERROR_ACCESS_DENIED, kFileAccessDenied},
      {ERROR_SHARING_VIOLATION, kFileAccessDenied},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Win32ErrorText(row.code), row.text) << row.code;
  }
  // Others get the system's own words.
  for (const DWORD code : {ERROR_DISK_FULL, ERROR_BAD_EXE_FORMAT}) {
    const std::string text = Win32ErrorText(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, kFileNotFound);
    EXPECT_NE(text, kFileAccessDenied);
    // FormatMessageW ends its texts with a line break, so this fails if Win32ErrorText stops
    // trimming.
    EXPECT_NE(text.back(), '\n');
  }
}

}  // namespace
}  // namespace qv
