#pragma once
// Small catalogues and listings that more than one test program uses, and
// the game blocks tests build their own listings from.

#include <string>

namespace qv::test {

// A game block shaped like the emulator's text listing: the lines a real
// block holds around its screen, which the reader passes over, and
// `video_line` (a whole "\tvideo ( ... )" line, or any other line put in
// its place).
inline std::string GameBlock(const std::string& name,
                             const std::string& video_line) {
  return "game (\n"
         "\tname " +
         name +
         "\n"
         "\tdescription \"Some Game\"\n"
         "\tyear 1981\n"
         "\tmanufacturer \"Maker\"\n"
         "\trom ( name a.bin size 4096 crc 0123abcd )\n"
         "\tchip ( type cpu name Z80 clock 3072000 )\n" +
         video_line +
         "\n"
         "\tsound ( channels 1 )\n"
         "\tdriver ( status good )\n"
         ")\n\n";
}

// A raster screen's video line: `before` (e.g. "orientation vertical "),
// then the size ("x 256 y 224") and a refresh rate.
inline std::string RasterVideo(const std::string& size,
                               const std::string& before = "") {
  return "\tvideo ( screen raster " + before + size + " freq 60 )";
}

// Non-interlace list: 256x240 (the default: fewer than 23 items), 320x240,
// 384x288. Interlace list: Auto, 640x480.
inline constexpr char kFourModeCatalogue[] =
    "h width height\n"
    "256 240\n"
    "320 240\n"
    "384 288\n"
    "640 480\n";

// A catalogue of five modes: three up to 288 lines, two taller.
inline constexpr char kSmallCatalogue[] =
    "H width height\r\n"
    "256 240\r\n"
    "320 240\r\n"
    "384 288\r\n"
    "640 480\r\n"
    "800 600 vert\r\n";

// Three games as the text listing gives them: alpha (with a description,
// which the reader passes over), beta (taller than 288 lines) and gamma
// (vertical).
inline constexpr char kThreeGameListing[] =
    "game (\n"
    "\tname alpha\n"
    "\tdescription \"Alpha\"\n"
    "\tvideo ( screen raster orientation horizontal x 256 y 224 freq 60 )\n"
    ")\n"
    "game (\n"
    "\tname beta\n"
    "\tvideo ( screen raster orientation horizontal x 640 y 480 freq 60 )\n"
    ")\n"
    "game (\n"
    "\tname gamma\n"
    "\tvideo ( screen raster orientation vertical x 224 y 288 freq 60 )\n"
    ")\n";

// The same three games as the emulator's XML listing gives them: the
// screen before rotation, so gamma's size is swapped.
inline constexpr char kThreeGameXmlListing[] =
    "<?xml version=\"1.0\"?>\n"
    "<mame build=\"test\">\n"
    "<machine name=\"alpha\"><description>Alpha &amp; Co</description>"
    "<display type=\"raster\" rotate=\"0\" width=\"256\" height=\"224\"/>"
    "</machine>\n"
    "<machine name=\"beta\"><display type=\"raster\" rotate=\"0\" "
    "width=\"640\" height=\"480\"/></machine>\n"
    "<machine name=\"gamma\"><display type=\"raster\" rotate=\"90\" "
    "width=\"288\" height=\"224\"/></machine>\n"
    "</mame>\n";

// The classic game INI files of the three games over kFourModeCatalogue.
// alpha: the refinement pass picks 320x240 (the first entry is never
// refined to). beta: taller than 288, stretched into the non-interlace
// entry. gamma: vertical, no "vert" modes, so the search drops the
// orientation rule and settles on 384x288.
inline constexpr char kAlphaIni[] =
    "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n";
inline constexpr char kBetaIni[] =
    "## beta ##\r\n\r\nhwstretch 1\r\neffect sharp\r\nresolution 256x240\r\n";
inline constexpr char kGammaIni[] =
    "## gamma ##\r\n\r\nhwstretch 0\r\nresolution 384x288\r\n";

}  // namespace qv::test
