#include "generate/listing_source.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace qv {
namespace {

std::string ReadAll(ByteSource& source, std::string* error) {
  std::string all;
  char buffer[7];  // small, so the replayed bytes come in several pieces
  for (;;) {
    const std::ptrdiff_t n = source.Read(buffer, sizeof buffer, error);
    if (n <= 0) return n < 0 ? all + "<failed>" : all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(LooksLikeXmlTest, TellsTheFormatAndReplaysEveryByte) {
  const struct {
    std::string bytes;
    bool xml;
  } cases[] = {
      {"<?xml version=\"1.0\"?>\n<mame/>\n", true},
      {" \r\n\t  <mame build=\"x\"/>", true},
      {"\xEF\xBB\xBF<mame/>", true},
      {"game (\n\tname a\n)\n", false},
      {"\n\n  game (", false},
      {"", false},
      {std::string(10000, ' ') + "<mame/>", true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ByteSource> source = MakeStringSource(c.bytes);
    bool xml = !c.xml;
    std::string error;
    ASSERT_TRUE(LooksLikeXml(source, &xml, &error)) << error;
    EXPECT_EQ(xml, c.xml) << c.bytes.substr(0, 40);
    EXPECT_EQ(ReadAll(*source, &error), c.bytes);
  }
}

TEST(LooksLikeXmlTest, AFailingSourceIsAFailure) {
  std::unique_ptr<ByteSource> source =
      test::MakeFailingSource("   ", "Bad sector");
  bool xml = false;
  std::string error;
  EXPECT_FALSE(LooksLikeXml(source, &xml, &error));
  EXPECT_EQ(error, "Bad sector");
}

TEST(BorrowSourceTest, ReadsTheSourceAndLeavesItToItsOwner) {
  std::unique_ptr<ByteSource> owner = MakeStringSource("abcdefghij");
  std::string error;
  {
    std::unique_ptr<ByteSource> borrowed = BorrowSource(*owner);
    char buffer[4];
    ASSERT_EQ(borrowed->Read(buffer, sizeof buffer, &error), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
  }
  EXPECT_EQ(ReadAll(*owner, &error), "efghij");
}

}  // namespace
}  // namespace qv
