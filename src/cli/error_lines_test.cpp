// Standard error a whole line at a time: lines written from several threads
// at once, a progress line among them, come out whole, and a line never
// follows a progress line on the same line.

#include "cli/error_lines.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {
namespace {

// A slow stream: each write goes out a byte at a time, giving way to other
// threads between bytes, so that two writes at once would mix.
class SlowStream {
 public:
  ErrorLines::Writer Writer() {
    return [this](std::string_view bytes) {
      for (const char c : bytes) {
        text_ += c;
        std::this_thread::yield();
      }
      return true;
    };
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// What a terminal would show: each line as it ends, after the carriage
// returns and line clears of the progress line before it.
std::vector<std::string> Shown(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\033[K") == 0) {
      i += 2;  // clears what follows the cursor: here always at the end
    } else if (text[i] == '\r') {
      line.clear();
    } else if (text[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(ErrorLinesTest, LinesFromSeveralThreadsComeOutWholeAndOnLinesOfTheirOwn) {
  SlowStream stream;
  ErrorLines lines(stream.Writer());
  constexpr int kEach = 200;
  std::set<std::string> expected;
  for (int i = 0; i < kEach; ++i) {
    expected.insert("run: game " + std::to_string(i) + " passed over");
    expected.insert("stop: stopped " + std::to_string(i));
  }
  std::thread stopper([&lines] {
    for (int i = 0; i < kEach; ++i) {
      lines.Line("stop: stopped " + std::to_string(i));
    }
  });
  for (int i = 0; i < kEach; ++i) {
    lines.Progress(std::to_string(i) + " games [###...] 10%");
    lines.Line("run: game " + std::to_string(i) + " passed over");
  }
  stopper.join();
  lines.EndProgress();

  const std::vector<std::string> shown = Shown(stream.text());
  EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), expected);
  EXPECT_EQ(shown.size(), expected.size());
  EXPECT_FALSE(lines.Lost());
}

TEST(ErrorLinesTest, AWriteThatFailsIsRemembered) {
  ErrorLines lines([](std::string_view) { return false; });
  EXPECT_FALSE(lines.Lost());
  lines.Line("quorvane-ini: note");
  EXPECT_TRUE(lines.Lost());
}

}  // namespace
}  // namespace qv
