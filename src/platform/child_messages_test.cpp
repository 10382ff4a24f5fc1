#include "platform/child_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(MessageTailTest, KeepsTheLastBytesWhateverThePieces) {
  // The whole stream, cut into pieces of the given sizes.
  std::string stream;
  for (int i = 0; stream.size() < 3 * kChildMessagesKept; ++i) {
    stream += "message " + std::to_string(i) + "\n";
  }
  const std::vector<std::size_t> piece_sizes = {1,
                                                7,
                                                100,
                                                kChildMessagesKept - 1,
                                                kChildMessagesKept,
                                                kChildMessagesKept + 1,
                                                3 * kChildMessagesKept};
  for (const std::size_t piece : piece_sizes) {
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{10}, kChildMessagesKept,
          kChildMessagesKept + 5, stream.size()}) {
      MessageTail tail;
      for (std::size_t at = 0; at < length; at += piece) {
        tail.Append(
            std::string_view(stream).substr(at, std::min(piece, length - at)));
      }
      const std::size_t kept = std::min(length, kChildMessagesKept);
      EXPECT_EQ(tail.Text(), stream.substr(length - kept, kept))
          << "pieces of " << piece << ", " << length << " bytes";
    }
  }
}

TEST(LastMessageTest, IsTheLastLineWithText) {
  struct Row {
    std::string messages;
    std::string last;
  };
  const std::string long_line(2 * kLastMessageShown, 'w');
  const Row rows[] = {
      {"", ""},
      {"\n \n\t\r\n", ""},
      {"Error: unknown option: -listinfo\n",
       "Error: unknown option: -listinfo"},
      {"first\nsecond\n\n   \n", "second"},
      {"no line end at the end", "no line end at the end"},
      {"  padded line \r\n", "padded line"},
      // Control characters cannot reach a terminal or a box.
      {"\x1b[31mred\x1b[0m text\n", "[31mred [0m text"},
      {"bell\a in\x7f it\n", "bell  in  it"},
      // Bytes beyond ASCII are the emulator's text and stay.
      {"caf\xc3\xa9\n", "caf\xc3\xa9"},
      {long_line + "\n", long_line.substr(0, kLastMessageShown - 3) + "..."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LastMessage(row.messages), row.last) << row.messages;
    EXPECT_LE(LastMessage(row.messages).size(), kLastMessageShown);
  }
}

}  // namespace
}  // namespace qv
