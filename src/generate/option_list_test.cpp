/*
 * Checks how OptionList turns an emulator's captured output into option values, a key set and,
 * failing that, a reason. The tests build that output by hand through Gave, so no emulator is
 * started. One reads a well-formed list; the other feeds it output that must be refused whole,
 * then tries a default-built list.
 */
#include "generate/option_list.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace qv {
namespace {

CapturedOutput Gave(const std::string& output, int code = 0) {
  CapturedOutput captured;
  captured.outcome = test::ExitedWith(code);
  captured.output = output;
  return captured;
}

// As `mame -showconfig` prints its options: the name, blanks, the value,
// which is quoted when it holds a blank.
constexpr char kList[] =
    "#\n# CORE SEARCH PATH OPTIONS\n#\n"
    "homepath                  .\n"
    "rompath                   $HOME/mame/roms;/usr/share/games/mame/roms\n"
    "inipath                   $HOME/.mame;/etc/mame\n"
    "inipath2                  other\n"
    "cfg_directory             \"C:\\My Games\\cfg\"\r\n"
    "switchres                 0\n"
    "snapname                  \n";

TEST(OptionListTest, GivesEachOptionsValueAsTheEmulatorListsIt) {
  const OptionList list("/usr/games/mame", Gave(kList));
  EXPECT_EQ(list.Value("inipath"), "$HOME/.mame;/etc/mame");
  // The quotes and the carriage return are dropped, while the blank inside the value stays.
  EXPECT_EQ(list.Value("cfg_directory"), "C:\\My Games\\cfg");
  // Listed without a value gives "", which differs from the nullopt of a name not listed.
  EXPECT_EQ(list.Value("snapname"), "");
  EXPECT_EQ(list.Value("homepath"), ".");
  // Names match whole: "ini" only begins "inipath" and "inipath2", and "CORE" stands only in a #
  // line.
  EXPECT_EQ(list.Value("ini"), std::nullopt);
  EXPECT_EQ(list.Value("CORE"), std::nullopt);
  EXPECT_EQ(list.keys(), KeySet::kCurrent);
  EXPECT_EQ(list.why_no_keys(), "");
}

TEST(OptionListTest, AListThatCannotBeReadGivesNothingAndSaysWhy) {
  struct Case {
    const char* what;
    CapturedOutput captured;
    const char* why;
  };
  CapturedOutput timed_out = Gave("inipath x\n");
  timed_out.timed_out = true;
  CapturedOutput stopped = Gave("");
  stopped.stopped = true;
  // The first case carries a good list, so the exit status alone refuses it. The last passes its
  // length, 11, because the string would otherwise end at the NUL after 8 characters.
  const Case cases[] = {
      {"it failed", Gave(kList, 3), "ended with exit status 3"},
      {"too slow", timed_out, "gave no option list within 5 s"},
      {"stopped", stopped, "was stopped"},
      {"not text", Gave(std::string("inipath \0x\n", 11)),
       "something other than text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OptionList list("/emu/mame", c.captured);
    EXPECT_EQ(list.Value("inipath"), std::nullopt);
    EXPECT_EQ(list.keys(), std::nullopt);
    EXPECT_NE(list.why_no_keys().find(c.why), std::string::npos)
        << list.why_no_keys();
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(list.why_no_keys().rfind("The emulator /emu/mame ", 0), 0u);
  }
  EXPECT_TRUE(OptionList("/emu/mame", stopped).stopped());
  EXPECT_EQ(OptionList().Value("inipath"), std::nullopt);
  EXPECT_EQ(OptionList().why_no_keys(), "");
}

}  // namespace
}  // namespace qv
