/*
 * Runs the filter over small listings and compares the complete text that remains, so a dropped
 * line must still leave its line feed. The table cases follow a root start tag, after which lines
 * may be dropped; the last test covers the text before that point.
 */
#include "generate/xml_line_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct FilterCase {
  const char* what;
  const char* lines;  // after the root's start tag, each ended by a line feed
  const char* kept;   // what the parser is handed of them
};

class XmlLineFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(XmlLineFilterTest, DropsOnlyWhatTheReaderNeverSees) {
  // The root line itself is kept because the filter asks whether the root has begun before it
  // feeds the line to the scan.
  std::string data = std::string("<mame>\n") + GetParam().lines;
  PrologScan prolog;
  // The filter edits the buffer in place and returns the new size, so the string has to be cut to
  // it.
  data.resize(DropUnreadLines(data.data(), data.size(), false, prolog));
  EXPECT_EQ(data, std::string("<mame>\n") + GetParam().kept);
}

// Only one start tag is held at a time. In the nested case the inner dipvalue tag puts the outer
// dipswitch back, then goes with its own end tag, leaving four bare line feeds between the outer
// tags.
const FilterCase kFilterCases[] = {
    {"a one-line element", "\t<rom name=\"a\"/>\n", "\n"},
    {"a port with only one-line elements in it",
     "\t<port tag=\"in0\">\n\t\t<analog mask=\"1\"/>\n\t\t<analog "
     "mask=\"2\"/>\n\t</port>\n",
     "\n\n\n\n"},
    {"an empty port", "<port tag=\"in0\">\n</port>\n", "\n\n"},
    {"line ends with carriage returns",
     "<port tag=\"in0\">\r\n<analog mask=\"1\"/>\r\n</port>\r\n", "\n\n\n"},
    {"a display inside a port keeps the port",
     "<port>\n<display type=\"raster\"/>\n</port>\n",
     "<port>\n<display type=\"raster\"/>\n</port>\n"},
    {"an end tag that shares its line keeps its start tag",
     "<port>\n<analog/></port>\n", "<port>\n<analog/></port>\n"},
    {"an end tag of another element keeps both",
     "<port>\n<analog/>\n</ports>\n", "<port>\n\n</ports>\n"},
    {"nested: the inner pair goes, the outer stays",
     "<dipswitch name=\"a\">\n<dipvalue "
     "name=\"b\">\n<condition/>\n</dipvalue>\n"
     "<dipvalue name=\"c\"/>\n</dipswitch>\n",
     "<dipswitch name=\"a\">\n\n\n\n\n</dipswitch>\n"},
    {"a start tag holding a '>' in a value is kept",
     "<port tag=\"a>b\">\n</port>\n", "<port tag=\"a>b\">\n</port>\n"},
    {"two tags on a line are kept", "<port><x>\n</x>\n</port>\n",
     "<port><x>\n</x>\n</port>\n"},
    {"the reader's elements are kept",
     "<machine name=\"a\">\n</machine>\n<game name=\"b\">\n</game>\n"
     "<display type=\"raster\">\n</display>\n",
     "<machine name=\"a\">\n</machine>\n<game name=\"b\">\n</game>\n"
     "<display type=\"raster\">\n</display>\n"},
    {"a start tag whose end is not in the lines at hand is put back",
     "<port tag=\"in0\">\n<analog/>\n<analog/>\n", "<port tag=\"in0\">\n\n\n"},
    {"a comment or a declaration is not a tag", "<!-- x -->\n<?pi x?>\n",
     "<!-- x -->\n<?pi x?>\n"},
};

INSTANTIATE_TEST_SUITE_P(Lines, XmlLineFilterTest,
                         testing::ValuesIn(kFilterCases));

// The one-line root has the shape of a droppable element, yet must survive.
TEST(XmlLineFilter, NothingGoesBeforeTheRoot) {
  std::string data =
      "<?xml version=\"1.0\"?>\n<!-- <port>\n</port> -->\n<mame/>\n";
  const std::string whole = data;
  PrologScan prolog;
  data.resize(DropUnreadLines(data.data(), data.size(), false, prolog));
  EXPECT_EQ(data, whole);
}

}  // namespace
}  // namespace qv
