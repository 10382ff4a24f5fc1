#pragma once
// A run against a fake emulator, a fake disk and a small catalogue: the
// fixture of the run's tests and of the listing's tests made through a run.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "generate/run.h"
#include "platform/process.h"
#include "sample_data.h"
#include "test_support.h"

namespace qv::test {

inline std::string Block(const std::string& name, const std::string& size,
                         const std::string& extra = "") {
  return test::GameBlock(name, test::RasterVideo(size, extra));
}

// Games against the fixture's catalogue and default options:
// a: 256x224 -> 320x240, not stretched.
// b: 512x448 -> 640x480, tall, stretched into the non-interlace entry 320x240.
// c: 384x288 vertical -> 384x288 (no vert modes), not stretched.
inline const std::string kA =
    "## a ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n";
inline const std::string kB =
    "## b ##\r\n\r\nhwstretch 1\r\neffect sharp\r\nresolution 320x240\r\n";
inline const std::string kC =
    "## c ##\r\n\r\nhwstretch 0\r\nresolution 384x288\r\n";

inline std::string ThreeGames() {
  return "emulator ( name mame )\n\n" + Block("a", "x 256 y 224") +
         Block("b", "x 512 y 448") + Block("c", "x 384 y 288", "vertical ");
}

inline ProcessOutcome ExitedSaying(int code, std::string messages) {
  ProcessOutcome outcome = ExitedWith(code);
  outcome.messages = std::move(messages);
  return outcome;
}

// The three games of ThreeGames, as the XML listing gives them.
inline constexpr char kThreeGamesXml[] =
    "<mame>\n"
    "<machine name=\"a\"><display type=\"raster\" rotate=\"0\" "
    "width=\"256\" height=\"224\"/></machine>\n"
    "<machine name=\"b\"><display type=\"raster\" rotate=\"0\" "
    "width=\"512\" height=\"448\"/></machine>\n"
    "<machine name=\"c\"><display type=\"raster\" rotate=\"90\" "
    "width=\"288\" height=\"384\"/></machine>\n"
    "</mame>\n";

// What the emulator answers when asked for its option list.
inline CapturedOutput OptionAnswer(std::string output,
                                   ProcessOutcome outcome = ExitedWith(0)) {
  CapturedOutput captured;
  captured.output = std::move(output);
  captured.outcome = std::move(outcome);
  return captured;
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() : runner_(disk_) {
    disk_.files["/emu/mame"] = "an emulator";
    disk_.folders = {"/", "/emu", "/emu/ini"};
    runner_.listing = ThreeGames();
    runner_.outcome = ExitedWith(0);
    options_.executable_path = "/emu/mame";
    options_.stretch.interlace = false;
    options_.stretch.non_interlace = true;
    options_.stretch.cap_256 = false;
    options_.stretch.non_interlace_entry = "320x240";
    options_.stretch.interlace_entry = "Auto";
    for (const auto& [w, h] : std::vector<std::pair<std::string, std::string>>{
             {"100", "100"}, {"320", "240"}, {"384", "288"}, {"640", "480"}}) {
      catalogue_.entries.push_back({w, h, ""});
    }
    catalogue_.non_interlace = {"100x100", "320x240", "384x288"};
    catalogue_.interlace = {"Auto", "640x480"};
    catalogue_.non_interlace_default = 0;
    catalogue_.interlace_default = 0;
  }

  RunResult Go() {
    return qv::Run(options_, catalogue_, disk_, runner_, host_);
  }

  std::vector<std::string> IniFiles() const {
    return disk_.FilesUnder("/emu/ini/");
  }

  FakeDisk disk_;
  FakeProcessRunner runner_;
  RecordingHost host_;
  RunOptions options_;
  Catalogue catalogue_;
};

}  // namespace qv::test
