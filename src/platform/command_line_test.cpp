#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

// How a Windows program's C run time splits its command line into argv
// (after the program name, which the caller strips): blanks separate
// arguments outside quotes; 2n backslashes before a quote give n backslashes
// and the quote opens or closes; 2n+1 give n backslashes and a literal quote;
// other backslashes are literal; "" inside quotes is a literal quote.
std::vector<std::string> SplitLikeTheRunTime(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) return args;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(line[i++]);
    }
    args.push_back(arg);
  }
}

// The arguments after the program's quoted name.
std::vector<std::string> ArgumentsOf(const std::string& command_line) {
  EXPECT_EQ(command_line.front(), '"');
  const std::size_t end = command_line.find('"', 1);
  EXPECT_NE(end, std::string::npos);
  return SplitLikeTheRunTime(command_line.substr(end + 1));
}

const std::vector<std::string> kAwkwardArguments = {
    "-listinfo",
    "",
    "two words",
    "tab\there",
    "line\nbreak",
    "say \"hi\"",
    "\"",
    "\\",
    "\\\\",
    "ends with \\",
    "C:\\Program Files\\Emu\\",
    "a\\\"b",
    "a\\\\\"b",
    "\\\\server\\share\\x y",
    "trailing space ",
    "%PATH% & | < > ^ ;",
    "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
};

TEST(WindowsCommandLineTest, EveryArgumentSplitsBackAsItWas) {
  for (const std::string& argument : kAwkwardArguments) {
    const std::string line =
        WindowsCommandLine("C:\\emu dir\\mame.exe", {argument, "-x"});
    EXPECT_EQ(ArgumentsOf(line), (std::vector<std::string>{argument, "-x"}))
        << line;
  }
  EXPECT_EQ(ArgumentsOf(WindowsCommandLine("mame.exe", kAwkwardArguments)),
            kAwkwardArguments);
}

TEST(WindowsCommandLineTest, RandomArgumentsSplitBackAsTheyWere) {
  std::mt19937 random(20240611);
  const std::string alphabet = "ab \\\"\t";
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> args(1 + random() % 3);
    for (std::string& a : args) {
      a.resize(random() % 8);
      for (char& c : a) c = alphabet[random() % alphabet.size()];
    }
    const std::string line = WindowsCommandLine("p.exe", args);
    ASSERT_EQ(ArgumentsOf(line), args) << line;
  }
}

TEST(WindowsCommandLineTest, PlainArgumentsStayAsTheyAre) {
  struct Row {
    const char* argument;
    const char* quoted;
  };
  // Backslashes are doubled only before a quote, the closing one included.
  const Row rows[] = {
      {"-listxml", "-listxml"},
      {"C:\\emu\\mame.exe", "C:\\emu\\mame.exe"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\"b", "\"a\\\"b\""},
      {"x y\\", "\"x y\\\\\""},
      {"x\\y z", "\"x\\y z\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(QuoteWindowsArgument(row.argument), row.quoted) << row.argument;
  }
  EXPECT_EQ(WindowsCommandLine("C:\\my emu\\mame.exe", {"-listinfo"}),
            "\"C:\\my emu\\mame.exe\" -listinfo");
}

}  // namespace
}  // namespace qv
