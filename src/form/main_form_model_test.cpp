// The main window's model: its start state, the interlocks between the
// stretch options, the start-up fill of the stretch lists, the options a run
// gets, a run's lock and unlock, closing, Exit, About and the picker.

#include "form/main_form_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "run_options_cases.h"
#include "sample_data.h"
#include "test_support.h"

namespace qv {
namespace {

using test::ExitedWith;
using test::FakeDisk;
using test::FakeProcessRunner;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records what the model asks of its window.
class RecordingView : public FormView {
 public:
  void ControlChanged(MainControl id) override {
    events.push_back(std::string("changed:") + Row(id).name);
  }
  void SetBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
  void Focus(MainControl id) override { focused.push_back(id); }
  void ShowBox(const FormBox& box) override {
    boxes.push_back(box);
    events.push_back("box:" + box.text);
    if (on_box) on_box(box);
  }
  void ShowAbout() override { events.push_back("about"); }
  void RunPicker(PickerRequest& request) override {
    pickers.push_back(request);
    if (picker_answer) request.file_name = *picker_answer;
  }
  void Pump() override {
    events.push_back("pump");
    if (on_pump) on_pump();
  }
  void Sleep(int milliseconds, const std::function<bool()>& done) override {
    events.push_back("sleep:" + std::to_string(milliseconds));
    if (on_sleep) on_sleep(milliseconds, done);
  }
  // Handles "messages" (on_wait) until `done` holds.
  void WaitUntil(const std::function<bool()>& done) override {
    while (!done()) {
      if (on_wait) on_wait();
      std::this_thread::yield();
    }
  }
  void RequestTermination() override {
    ++end_requests;
    events.push_back("end");
  }

  // The events that are one of `kinds` ("busy" matches "busy" itself,
  // "changed:Frame1" that change).
  std::vector<std::string> Only(const std::vector<std::string>& kinds) const {
    std::vector<std::string> kept;
    for (const std::string& event : events) {
      for (const std::string& kind : kinds) {
        if (event == kind || (kind == "box" && event.rfind("box:", 0) == 0)) {
          kept.push_back(event);
          break;
        }
      }
    }
    return kept;
  }

  std::vector<std::string> events;
  std::vector<FormBox> boxes;
  std::vector<MainControl> focused;  // each control given the focus
  std::vector<PickerRequest> pickers;
  std::optional<std::string> picker_answer;  // none: the user cancels
  std::function<void()> on_pump;
  std::function<void()> on_wait;
  std::function<void(int, const std::function<bool()>&)> on_sleep;
  std::function<void(const FormBox&)> on_box;
  int end_requests = 0;
};

using test::kSmallCatalogue;

std::string Game(const std::string& name, const std::string& size) {
  return "game (\n\tname " + name + "\n\tvideo ( screen raster " + size +
         " )\n)\n\n";
}

class MainFormModelTest : public ::testing::Test {
 protected:
  MainFormModelTest() : runner_(disk_), model_(view_, disk_, runner_) {}

  // Creates the window over `catalogue` beside the program (none: no file).
  void Create(std::optional<std::string> catalogue = kSmallCatalogue) {
    if (catalogue) disk_.files[CataloguePlaces("/prog")[0]] = *catalogue;
    model_.Create("/prog");
  }

  // An emulator at /emu/mame with an ini folder, giving `listing`.
  void Emulator(const std::string& listing) {
    disk_.files["/emu/mame"] = "an emulator";
    disk_.folders = {"/", "/emu", "/emu/ini"};
    runner_.listing = listing;
    runner_.outcome = ExitedWith(0);
    model_.Edit(MainControl::Txt_Mame, "/emu/mame");
  }

  FakeDisk disk_;
  FakeProcessRunner runner_;
  RecordingView view_;
  MainFormModel model_;
};

TEST_F(MainFormModelTest, StartState) {
  for (std::size_t i = 0; i < main_form::kControlCount; ++i) {
    const MainControl id = MainControlAt(i);
    SCOPED_TRACE(Row(id).name);
    EXPECT_EQ(model_.Ticked(id), id == MainControl::Chk_Overwrite ||
                                     id == MainControl::Chk_NonInterlace);
    // The interlace list is disabled, and its caption with it.
    EXPECT_EQ(model_.Enabled(id),
              id != MainControl::ComboBox2 && id != MainControl::Label4);
  }
  EXPECT_EQ(model_.Text(MainControl::Txt_Mame), "g:\\mame32\\mame32.exe");
  EXPECT_EQ(model_.Text(MainControl::lbl_prog), "Waiting...");
  EXPECT_FALSE(model_.StopRequested());
  EXPECT_FALSE(model_.Running());
  // Nothing is drawn before the window is created.
  EXPECT_TRUE(view_.events.empty());
}

// The six reachable combinations of Chk_Interlace, Chk_NonInterlace and
// Chk_240, with the enabled flags that go with them.
struct Combination {
  char name;
  bool interlace;
  bool non_interlace;
  bool cap_256;
  bool list1_enabled;
  bool list2_enabled;
  bool d3d_enabled;
  // Clicks that reach it from the start state.
  const char* recipe;
};

// clang-format off
constexpr Combination kCombinations[] = {
//  name  Interlace NonInterl 240    ComboBox1 ComboBox2 Chk_D3d  clicks from the start
  {'A',  false,    true,     false, true,     false,    true,    ""},  // the start state
  {'B',  false,    true,     true,  true,     false,    true,    "2"},
  {'C',  true,     false,    false, false,    true,     true,    "I"},
  {'D',  true,     false,    true,  false,    true,     true,    "I2"},
  {'E',  false,    false,    true,  false,    false,    true,    "N2"},
  {'F',  false,    false,    false, false,    false,    false,   "N"},
};
// clang-format on

// Where a click leads: I = Chk_Interlace, N = Chk_NonInterlace, 2 = Chk_240,
// D = Chk_D3d (which changes no combination, only its own mark).
struct Transition {
  char from;
  char click;
  char to;
};

constexpr Transition kTransitions[] = {
    {'A', 'I', 'C'}, {'B', 'I', 'D'},
    {'C', 'I', 'F'}, {'D', 'I', 'E'},
    {'E', 'I', 'D'}, {'F', 'I', 'C'},
    {'A', 'N', 'F'}, {'B', 'N', 'E'},
    {'C', 'N', 'A'}, {'D', 'N', 'B'},
    {'E', 'N', 'B'}, {'F', 'N', 'A'},
    {'A', '2', 'B'}, {'B', '2', 'A'},
    {'C', '2', 'D'}, {'D', '2', 'C'},
    {'E', '2', 'F'}, {'F', '2', 'E'},
    {'A', 'D', 'A'}, {'B', 'D', 'B'},
    {'C', 'D', 'C'}, {'D', 'D', 'D'},
    {'E', 'D', 'E'}, {'F', 'D', 'F'},  // in F the box is disabled: no change
};

const Combination& Find(char name) {
  for (const Combination& c : kCombinations) {
    if (c.name == name) return c;
  }
  ADD_FAILURE() << "no combination " << name;
  return kCombinations[0];
}

MainControl Box(char click) {
  switch (click) {
    case 'I':
      return MainControl::Chk_Interlace;
    case 'N':
      return MainControl::Chk_NonInterlace;
    case '2':
      return MainControl::Chk_240;
    default:
      return MainControl::Chk_D3d;
  }
}

struct InterlockCase {
  Transition transition;
  bool d3d_ticked;
};

class InterlockTest : public ::testing::TestWithParam<InterlockCase> {};

std::vector<InterlockCase> InterlockCases() {
  std::vector<InterlockCase> cases;
  for (const Transition& t : kTransitions) {
    for (bool d3d : {false, true}) cases.push_back({t, d3d});
  }
  return cases;
}

void ExpectCombination(const MainFormModel& model, const Combination& want) {
  EXPECT_EQ(model.Ticked(MainControl::Chk_Interlace), want.interlace);
  EXPECT_EQ(model.Ticked(MainControl::Chk_NonInterlace), want.non_interlace);
  EXPECT_EQ(model.Ticked(MainControl::Chk_240), want.cap_256);
  EXPECT_EQ(model.Enabled(MainControl::ComboBox1), want.list1_enabled);
  EXPECT_EQ(model.Enabled(MainControl::ComboBox2), want.list2_enabled);
  EXPECT_EQ(model.Enabled(MainControl::Chk_D3d), want.d3d_enabled);
}

TEST_P(InterlockTest, Click) {
  const auto [t, d3d_ticked] = GetParam();
  FakeDisk disk;
  FakeProcessRunner runner(disk);
  RecordingView view;
  MainFormModel model(view, disk, runner);
  // Tick Direct3D first while it is enabled (in A), then go on.
  const std::string recipe =
      std::string(d3d_ticked ? "D" : "") + Find(t.from).recipe;
  for (char step : recipe) model.Click(Box(step));
  ExpectCombination(model, Find(t.from));
  ASSERT_EQ(model.Ticked(MainControl::Chk_D3d), d3d_ticked);
  const bool d3d_clickable = model.Enabled(MainControl::Chk_D3d);
  view.events.clear();

  model.Click(Box(t.click));

  ExpectCombination(model, Find(t.to));
  // No rule sets the Direct3D mark; only a click on the box itself does,
  // and only while it is enabled.
  EXPECT_EQ(model.Ticked(MainControl::Chk_D3d),
            t.click == 'D' && d3d_clickable ? !d3d_ticked : d3d_ticked);
  // Interlace and non-interlace are never both ticked.
  EXPECT_FALSE(model.Ticked(MainControl::Chk_Interlace) &&
               model.Ticked(MainControl::Chk_NonInterlace));
  // The other options take no part.
  EXPECT_TRUE(model.Ticked(MainControl::Chk_Overwrite));
  EXPECT_FALSE(model.Ticked(MainControl::Chk_AddDashes));
  EXPECT_FALSE(model.Ticked(MainControl::Chk_vert));
  // The window is told of every change, and of nothing when nothing changes.
  if (t.click == 'D' && !d3d_clickable) {
    EXPECT_TRUE(view.events.empty());
  } else {
    EXPECT_THAT(view.events, ::testing::Contains(std::string("changed:") +
                                                 Row(Box(t.click)).name));
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllCombinations, InterlockTest, ::testing::ValuesIn(InterlockCases()),
    [](const ::testing::TestParamInfo<InterlockCase>& info) {
      const Transition& t = info.param.transition;
      const bool d3d = info.param.d3d_ticked;
      return std::string(1, t.from) + "_click_" +
             (t.click == '2' ? std::string("240") : std::string(1, t.click)) +
             (d3d ? "_d3d_ticked" : "");
    });

TEST_F(MainFormModelTest, ClearingTheOtherInterlaceBoxRunsItsRulesAtOnce) {
  model_.Click(MainControl::Chk_Interlace);
  // Chk_NonInterlace was ticked: its handler ran inside, and disabled
  // ComboBox1 before ComboBox2 was enabled; each list's caption with it.
  EXPECT_THAT(
      view_.events,
      ElementsAre("changed:Chk_Interlace", "changed:Chk_NonInterlace",
                  "changed:ComboBox1", "changed:Label3", "changed:Chk_D3d",
                  "changed:ComboBox2", "changed:Label4"));
}

TEST_F(MainFormModelTest, ClicksOnLabelsAndLockedControlsChangeNothing) {
  Create();
  view_.events.clear();
  model_.Click(MainControl::Label12);  // the label beside Chk_Interlace
  model_.Click(MainControl::Label7);
  model_.Click(MainControl::lbl_prog);
  model_.Click(MainControl::ComboBox2);  // disabled
  EXPECT_TRUE(view_.events.empty());
  EXPECT_FALSE(model_.Ticked(MainControl::Chk_Interlace));
  EXPECT_FALSE(model_.Ticked(MainControl::Chk_240));
}

struct FillCase {
  const char* name;
  std::optional<std::string> catalogue;
  std::vector<std::string> list1;
  int selected1;
  std::vector<std::string> list2;
  int selected2;
  std::string status;
  std::string error;  // "" for none
};

class FillTest : public ::testing::TestWithParam<FillCase> {};

std::vector<FillCase> FillCases() {
  std::string many;
  std::vector<std::string> many_items;
  for (int i = 1; i <= 24; ++i) {
    many += std::to_string(200 + i) + " 240\n";
    many_items.push_back(std::to_string(200 + i) + "x240");
  }
  return {
      {"split_at_288_lines",
       kSmallCatalogue,
       {"256x240", "320x240", "384x288"},
       0,
       {"Auto", "640x480", "800x600"},
       0,
       "Waiting...",
       ""},
      {"the_23rd_mode_is_the_default",
       many,
       many_items,
       22,
       {"Auto"},
       0,
       "Waiting...",
       ""},
      {"empty_file", "", {}, -1, {"Auto"}, 0, "Waiting...", ""},
      {"missing_file",
       std::nullopt,
       {},
       -1,
       {},
       -1,
       "Accessing Duzude VOR Resolutions",
       "File not found"},
      {"a_line_with_one_field",
       "320 240\n640 480\n720\t576\n256 224\n",
       {"320x240"},
       -1,
       {"Auto", "640x480"},
       -1,
       "Accessing Duzude VOR Resolutions",
       "List index out of bounds (1)"},
  };
}

TEST_P(FillTest, StartUpFillsTheStretchLists) {
  const FillCase& c = GetParam();
  FakeDisk disk;
  FakeProcessRunner runner(disk);
  RecordingView view;
  MainFormModel model(view, disk, runner);
  if (c.catalogue) disk.files[CataloguePlaces("/prog")[0]] = *c.catalogue;

  model.Create("/prog");

  EXPECT_EQ(model.Items(MainControl::ComboBox1), c.list1);
  EXPECT_EQ(model.Selected(MainControl::ComboBox1), c.selected1);
  EXPECT_EQ(model.Items(MainControl::ComboBox2), c.list2);
  EXPECT_EQ(model.Selected(MainControl::ComboBox2), c.selected2);
  // The box shows the selected item.
  EXPECT_EQ(model.Text(MainControl::ComboBox1),
            c.selected1 < 0 ? "" : c.list1[c.selected1]);
  EXPECT_EQ(model.Text(MainControl::lbl_prog), c.status);
  if (c.error.empty()) {
    EXPECT_TRUE(view.boxes.empty());
  } else {
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].icon, BoxIcon::kError);
    EXPECT_EQ(view.boxes[0].caption, "Quorvane Tool");
    EXPECT_THAT(view.boxes[0].text, ::testing::StartsWith(c.error));
  }
  // The status line shows the load before the catalogue is read; the lists
  // are drawn once filled.
  EXPECT_EQ(view.events[0], "pump");
  EXPECT_EQ(view.events[1], "pump");
  EXPECT_EQ(view.events[2], "changed:lbl_prog");
  EXPECT_EQ(view.events[3], "pump");
}

INSTANTIATE_TEST_SUITE_P(Catalogues, FillTest, ::testing::ValuesIn(FillCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainFormModelTest, MissingCatalogueNamesBothPlaces) {
  Create(std::nullopt);
  ASSERT_EQ(view_.boxes.size(), 1u);
  for (const std::string& place : CataloguePlaces("/prog")) {
    EXPECT_THAT(view_.boxes[0].text, ::testing::HasSubstr(place));
  }
}

class OptionsTest : public ::testing::TestWithParam<test::RunOptionsCase> {};

TEST_P(OptionsTest, ControlsGiveTheRunOptions) {
  const test::RunOptionsCase& c = GetParam();
  FakeDisk disk;
  FakeProcessRunner runner(disk);
  RecordingView view;
  MainFormModel model(view, disk, runner);
  disk.files[CataloguePlaces("/prog")[0]] = kSmallCatalogue;
  model.Create("/prog");
  for (MainControl id : c.clicks) model.Click(id);
  // The path as meant: the blanks a copy brings along are taken off, the
  // ones inside it stay.
  model.Edit(MainControl::Txt_Mame, " /opt/emu dir/mame ");

  const RunOptions options = model.Options();
  EXPECT_EQ(options.executable_path, "/opt/emu dir/mame");
  EXPECT_EQ(options.ini.overwrite, c.overwrite);
  EXPECT_EQ(options.ini.add_dashes, c.dashes);
  EXPECT_EQ(options.stretch.interlace, c.interlace);
  EXPECT_EQ(options.stretch.non_interlace, c.non_interlace);
  EXPECT_EQ(options.stretch.cap_256, c.cap_256);
  EXPECT_EQ(options.ini.d3d, c.d3d);
  EXPECT_EQ(options.monitor_vertical, c.vertical);
  // The lists are read whether enabled or not.
  EXPECT_EQ(options.stretch.non_interlace_entry, "256x240");
  EXPECT_EQ(options.stretch.interlace_entry, "Auto");
  // Nothing else is asked of the run.
  EXPECT_TRUE(options.listing_path.empty());
  EXPECT_TRUE(options.ini_folder.empty());
  EXPECT_FALSE(options.dry_run);
}

INSTANTIATE_TEST_SUITE_P(Clicks, OptionsTest,
                         ::testing::ValuesIn(test::kRunOptionsCases),
                         [](const auto& info) { return info.param.name; });

using M = MainControl;

TEST_F(MainFormModelTest, ListEntryIsTheSelectedItemNeverTypedText) {
  Create();
  model_.Select(MainControl::ComboBox1, 2);
  model_.Select(MainControl::ComboBox2, 1);
  EXPECT_EQ(model_.Options().stretch.non_interlace_entry, "384x288");
  EXPECT_EQ(model_.Options().stretch.interlace_entry, "640x480");

  // Text typed over the selection is not an item: nothing counts as
  // selected; typing the item's text again selects it again.
  model_.Edit(MainControl::ComboBox1, "999x999");
  EXPECT_EQ(model_.Options().stretch.non_interlace_entry, "");
  model_.Edit(MainControl::ComboBox1, "384x288");
  EXPECT_EQ(model_.Options().stretch.non_interlace_entry, "384x288");
  // Choosing nothing, or past the end, selects nothing.
  model_.Select(MainControl::ComboBox2, 7);
  EXPECT_EQ(model_.Options().stretch.interlace_entry, "");
  // Typing into the status line or a check box changes nothing.
  model_.Edit(MainControl::lbl_prog, "typed");
  EXPECT_EQ(model_.Text(MainControl::lbl_prog), "Waiting...");
}

TEST_F(MainFormModelTest, EmptyListSelectsNothing) {
  Create("640 480\n");
  EXPECT_EQ(model_.Options().stretch.non_interlace_entry, "");
  EXPECT_EQ(model_.Options().stretch.interlace_entry, "Auto");
}

TEST_F(MainFormModelTest, RunLocksTheWindowAndUnlocksItAfterTheBox) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  bool locked_at_box = false;
  bool running_at_box = false;
  view_.on_box = [&](const FormBox&) {
    locked_at_box = !model_.Enabled(MainControl::Command1) &&
                    !model_.Enabled(MainControl::Cmd_Exit) &&
                    !model_.Enabled(MainControl::Frame1);
    running_at_box = model_.Running();
  };
  view_.events.clear();

  model_.Click(MainControl::Command1);

  EXPECT_THAT(view_.Only({"busy", "idle", "changed:Command1",
                          "changed:Cmd_Exit", "changed:Frame1", "box", "end"}),
              ElementsAre("busy", "changed:Command1", "changed:Cmd_Exit",
                          "changed:Frame1",
                          "box:Completed!!\n\n1 file was written.\n\nThe INI "
                          "files are in /emu/ini.",
                          "idle", "changed:Command1", "changed:Cmd_Exit",
                          "changed:Frame1"));
  EXPECT_TRUE(locked_at_box);
  EXPECT_TRUE(running_at_box);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0],
            (FormBox{BoxIcon::kNone, "Quorvane Tool",
                     "Completed!!\n\n1 file was written.\n\nThe INI files "
                     "are in /emu/ini."}));
  EXPECT_EQ(model_.Text(MainControl::lbl_prog), "Completed...");
  EXPECT_TRUE(disk_.files.count("/emu/ini/gridrun.ini"));
  // About stays usable throughout; everything is usable again after.
  EXPECT_TRUE(model_.Usable(MainControl::Command6));
  EXPECT_TRUE(model_.Usable(MainControl::Txt_Mame));
  EXPECT_FALSE(model_.Running());
  EXPECT_EQ(view_.end_requests, 0);
}

TEST_F(MainFormModelTest, DuringARunOnlyAboutAndClosingAreLive) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  int pumps = 0;
  std::vector<std::string> seen;
  view_.on_pump = [&] {
    if (++pumps != 1) return;
    // Clicks that reach the model while the run pumps.
    for (MainControl id : {M::Command1, M::Cmd_Exit, M::Button3,
                           M::Chk_Interlace, M::Chk_Overwrite}) {
      EXPECT_FALSE(model_.Usable(id)) << Row(id).name;
      model_.Click(id);
    }
    EXPECT_TRUE(model_.Usable(M::Command6));
    model_.Click(M::Command6);
  };
  model_.Click(MainControl::Command1);
  EXPECT_EQ(view_.end_requests, 0);
  EXPECT_TRUE(view_.pickers.empty());
  EXPECT_FALSE(model_.Ticked(MainControl::Chk_Interlace));
  EXPECT_TRUE(model_.Ticked(MainControl::Chk_Overwrite));
  EXPECT_EQ(std::count(view_.events.begin(), view_.events.end(), "about"), 1);
  // A second run would have shown a second box.
  EXPECT_EQ(view_.boxes.size(), 1u);
}

TEST_F(MainFormModelTest, FailedChecksShowTheirBoxAndUnlock) {
  struct Row {
    std::string path;
    FormBox box;
  };
  // The box's own words, then the path in full (as the system writes it:
  // with its drive and backslashes on Windows) and what is wrong with it.
  const Row rows[] = {
      {"/emu/none",
       {BoxIcon::kNone, "File not found",
        "Error: Can't find Mame executable.\n\n" + FullPath("/emu/none") +
            ": does not exist"}},
      {"",
       {BoxIcon::kNone, "File not found",
        "Error: Can't find Mame executable.\n\nno emulator named"}},
      {"/emu",
       {BoxIcon::kNone, "File not found",
        "Error: Can't find Mame executable.\n\n" + FullPath("/emu") +
            ": is a folder, not the emulator's program"}},
      {"/bare/mame",
       {BoxIcon::kNone, "Folder not found",
        MissingIniFolderText() + "\n\n" + FullPath("/bare/ini") +
            ": does not exist"}},
  };
  Create();
  Emulator("");
  disk_.files["/bare/mame"] = "an emulator without an ini folder";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    view_.boxes.clear();
    model_.Edit(MainControl::Txt_Mame, row.path);
    model_.Click(MainControl::Command1);
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0], row.box);
    EXPECT_TRUE(model_.Usable(MainControl::Command1));
    // The status line tells of the failed check, in the box's first line.
    EXPECT_EQ(model_.Text(MainControl::lbl_prog),
              row.box.text.substr(0, row.box.text.find('\n')));
    EXPECT_EQ(model_.TextKind(MainControl::lbl_prog), ControlText::kUtf8);
  }
  EXPECT_TRUE(runner_.calls.empty());
}

// A Go that fails before the run has told the status line anything never
// leaves an earlier run's "Completed..." there; one that fails later keeps
// what the run showed last, and the next run shows its own texts again.
TEST_F(MainFormModelTest, AFailedGoAfterACompletedRunShowsTheFailure) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  model_.Click(MainControl::Command1);
  ASSERT_EQ(model_.Text(MainControl::lbl_prog), "Completed...");
  EXPECT_EQ(model_.TextKind(MainControl::lbl_prog), ControlText::kBytes);

  model_.Edit(MainControl::Txt_Mame, "/emu/none");
  model_.Click(MainControl::Command1);
  EXPECT_EQ(model_.Text(MainControl::lbl_prog),
            "Error: Can't find Mame executable.");
  EXPECT_EQ(model_.TextKind(MainControl::lbl_prog), ControlText::kUtf8);

  // A failure in the middle of the run keeps the game the run showed last
  // (its file changes with the dashes, and cannot be written).
  model_.Edit(MainControl::Txt_Mame, "/emu/mame");
  model_.Click(MainControl::Chk_AddDashes);
  disk_.failing_writes.insert("/emu/ini/gridrun.ini");
  model_.Click(MainControl::Command1);
  ASSERT_EQ(view_.boxes.back().icon, BoxIcon::kError);
  EXPECT_EQ(model_.Text(MainControl::lbl_prog), "gridrun");
  EXPECT_EQ(model_.TextKind(MainControl::lbl_prog), ControlText::kBytes);

  disk_.failing_writes.clear();
  model_.Click(MainControl::Command1);
  EXPECT_EQ(model_.Text(MainControl::lbl_prog), "Completed...");
  EXPECT_EQ(model_.TextKind(MainControl::lbl_prog), ControlText::kBytes);
}

TEST(StatusOfFailureTest, FirstLineAsText) {
  EXPECT_EQ(StatusOfFailure("Error: Can't find Mame executable."),
            "Error: Can't find Mame executable.");
  EXPECT_EQ(StatusOfFailure("Error: Can't find Mame executable.\n"
                            "C:\\Jeux vid\xc3\xa9o\\mame.exe: not there"),
            "Error: Can't find Mame executable.");
  // A path as the system shows it; what cannot be shown, escaped.
  EXPECT_EQ(StatusOfFailure("C:\\Jeux vid\xc3\xa9o\\a|b: a name Windows "
                            "refuses\tat\xff"),
            "C:\\Jeux vid\xc3\xa9o\\a|b: a name Windows refuses\\x09at\\xff");
}

TEST_F(MainFormModelTest, AnErrorInTheRunShowsTheErrorBoxAndUnlocks) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  disk_.failing_writes.insert("/emu/ini/gridrun.ini");
  model_.Click(MainControl::Command1);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].icon, BoxIcon::kError);
  EXPECT_EQ(view_.boxes[0].caption, "Quorvane Tool");
  EXPECT_THAT(view_.boxes[0].text, ::testing::HasSubstr("gridrun.ini"));
  EXPECT_TRUE(model_.Usable(MainControl::Command1));
  EXPECT_TRUE(model_.Usable(MainControl::Cmd_Exit));
  EXPECT_TRUE(model_.Usable(MainControl::Txt_Mame));
  EXPECT_EQ(view_.Only({"busy", "idle"}),
            (std::vector<std::string>{"busy", "idle"}));
}

TEST_F(MainFormModelTest, GameOf256x264ShowsItsNameAsTheListingGivesIt) {
  Create("256 264\n");
  Emulator(Game("boxed\xe9", "x 256 y 224"));
  model_.Click(MainControl::Command1);
  ASSERT_EQ(view_.boxes.size(), 2u);
  // Captioned with the program's name, as every other box.
  EXPECT_EQ(view_.boxes[0].caption, "Quorvane Tool");
  EXPECT_EQ(view_.boxes[0].icon, BoxIcon::kNone);
  EXPECT_EQ(view_.boxes[0].text, "boxed\xe9");
  EXPECT_TRUE(view_.boxes[0].text_is_listing_bytes);
  EXPECT_EQ(view_.boxes[1].text,
            "Completed!!\n\n1 file was written.\n\nThe INI files are in "
            "/emu/ini.");
  EXPECT_FALSE(view_.boxes[1].text_is_listing_bytes);
}

TEST_F(MainFormModelTest, PassedOverNamesEndInTheCompletionBox) {
  Create();
  std::string listing;
  for (const char* name : {"con", "a", "nul", "prn", "aux", "com1", "lpt1"}) {
    listing += Game(name, "x 256 y 224");
  }
  Emulator(listing);
  model_.Click(MainControl::Command1);
  ASSERT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.boxes[0].text,
            "Completed!!\n\n6 games were passed over: their names cannot be "
            "the names of game INI files.\n\"con\"\n\"nul\"\n\"prn\"\n\"aux\"\n"
            "\"com1\"\nand 1 more.\n\n1 file was written.\n\nThe INI files are "
            "in /emu/ini.");
}

TEST_F(MainFormModelTest, ClosingWhileIdleEndsTheProgram) {
  Create();
  EXPECT_TRUE(model_.Close());
  EXPECT_TRUE(model_.StopRequested());
  EXPECT_EQ(view_.end_requests, 1);
}

TEST_F(MainFormModelTest, ExitEndsWithoutTheStopFlag) {
  Create();
  model_.Click(MainControl::Cmd_Exit);
  EXPECT_EQ(view_.end_requests, 1);
  EXPECT_FALSE(model_.StopRequested());
}

struct CloseCase {
  const char* name;
  std::string listing;
  bool completes;
};

class CloseDuringRunTest : public MainFormModelTest,
                           public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringRunTest, WindowStaysUntilTheRunEndsThenTheProgramEnds) {
  Create();
  Emulator(GetParam().listing);
  std::optional<bool> may_close;
  // The close arrives at the run's first pump.
  view_.on_pump = [&] {
    if (!may_close) may_close = model_.Close();
  };
  view_.events.clear();

  model_.Click(MainControl::Command1);

  ASSERT_TRUE(may_close.has_value());
  EXPECT_FALSE(*may_close);
  EXPECT_TRUE(model_.StopRequested());
  EXPECT_EQ(view_.end_requests, 1);
  // The run unlocked the window first, then asked the program to end.
  const auto order = view_.Only({"idle", "changed:Frame1", "end"});
  ASSERT_GE(order.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(order.end() - 3, order.end()),
              ElementsAre("idle", "changed:Frame1", "end"));
  if (GetParam().completes) {
    ASSERT_EQ(view_.boxes.size(), 1u);
    EXPECT_EQ(view_.boxes[0].text, "Completed!!");
    EXPECT_EQ(model_.Text(MainControl::lbl_prog), "Completed...");
  } else {
    EXPECT_TRUE(view_.boxes.empty());
    // Stopped before the first line after the game's name: the status line
    // keeps what it showed before.
    EXPECT_EQ(model_.Text(MainControl::lbl_prog),
              "Opening/Creating - MAME Listinfo DAT File");
    EXPECT_FALSE(disk_.files.count("/emu/ini/gridrun.ini"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, CloseDuringRunTest,
    ::testing::Values(CloseCase{"games_follow_stops_in_the_first_game",
                                Game("gridrun", "x 256 y 224") +
                                    Game("tall", "x 512 y 448"),
                                false},
                      // An emulator that gives nothing while a close is on its
                      // way was ended by it: no box.
                      CloseCase{"no_game_at_all_ends_as_a_stop", "", false}),
    [](const auto& info) { return info.param.name; });

// A stand-in emulator that holds its listing until it is stopped.
class HeldListingRunner : public FakeProcessRunner {
 public:
  using FakeProcessRunner::FakeProcessRunner;

  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path,
                           std::unique_ptr<ByteSource>* output) override {
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = true;
    released_.wait(lock, [this] { return stopped_; });
    lock.unlock();
    ProcessOutcome ended =
        FakeProcessRunner::RunToFile(program, args, output_path, output);
    ended.kind = ProcessOutcome::Kind::kSignalled;
    ended.code = 15;
    return ended;
  }
  void Stop(bool at_once) override {
    FakeProcessRunner::Stop(at_once);
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    released_.notify_all();
  }
  bool Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_ && !stopped_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  bool stopped_ = false;
};

// While the emulator writes its listing, the window handles its messages:
// About opens, and a close ends the emulator and then the run.
TEST(MainFormModelWaitTest, TheListingIsAwaitedWithTheWindowLive) {
  FakeDisk disk;
  HeldListingRunner runner(disk);
  RecordingView view;
  MainFormModel model(view, disk, runner);
  disk.files[CataloguePlaces("/prog")[0]] = test::kSmallCatalogue;
  model.Create("/prog");
  disk.files["/emu/mame"] = "an emulator";
  disk.folders = {"/", "/emu", "/emu/ini"};
  runner.listing = Game("gridrun", "x 256 y 224");
  model.Edit(MainControl::Txt_Mame, "/emu/mame");
  bool about_while_held = false;
  std::optional<bool> may_close;
  view.on_wait = [&] {
    if (may_close || !runner.Held()) return;
    model.Click(MainControl::Command6);
    about_while_held =
        runner.Held() &&
        std::count(view.events.begin(), view.events.end(), "about") == 1;
    may_close = model.Close();
  };

  model.Click(MainControl::Command1);

  EXPECT_TRUE(about_while_held);
  ASSERT_TRUE(may_close.has_value());
  EXPECT_FALSE(*may_close);  // the run ends the program
  EXPECT_EQ(runner.stops, 1);
  // Stopped: no box, no file; the window unlocked, then the program ends.
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_FALSE(disk.files.count("/emu/ini/gridrun.ini"));
  EXPECT_TRUE(model.Usable(MainControl::Command1));
  EXPECT_EQ(view.end_requests, 1);
}

// The flush before completion waits on the disk, for seconds after many
// files: it is awaited off the window's thread, the window handles its
// messages meanwhile (About opens), and a close cannot cut it short.
TEST(MainFormModelWaitTest, TheFlushIsAwaitedWithTheWindowLive) {
  FakeDisk disk;
  FakeProcessRunner runner(disk);
  RecordingView view;
  MainFormModel model(view, disk, runner);
  disk.files[CataloguePlaces("/prog")[0]] = test::kSmallCatalogue;
  model.Create("/prog");
  disk.files["/emu/mame"] = "an emulator";
  disk.folders = {"/", "/emu", "/emu/ini"};
  runner.listing = Game("gridrun", "x 256 y 224");
  runner.outcome = ExitedWith(0);
  model.Edit(MainControl::Txt_Mame, "/emu/mame");
  std::mutex mutex;
  std::condition_variable released_cv;
  bool flushing = false;
  bool released = false;
  std::thread::id flushed_on;
  disk.on_flush = [&](const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    flushed_on = std::this_thread::get_id();
    flushing = true;
    // Should the window wait for the flush instead, nothing releases it:
    // it ends after a while, and the test fails below.
    released_cv.wait_for(lock, std::chrono::seconds(10),
                         [&] { return released; });
    flushing = false;
  };
  bool about_while_flushing = false;
  std::optional<bool> may_close;
  view.on_wait = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!flushing || released) return;
    }
    model.Click(MainControl::Command6);
    may_close = model.Close();
    std::lock_guard<std::mutex> lock(mutex);
    about_while_flushing =
        flushing &&
        std::count(view.events.begin(), view.events.end(), "about") == 1;
    released = true;
    released_cv.notify_all();
  };

  model.Click(MainControl::Command1);

  EXPECT_NE(flushed_on, std::this_thread::get_id());
  EXPECT_TRUE(about_while_flushing);
  ASSERT_TRUE(may_close.has_value());
  EXPECT_FALSE(*may_close);
  // The files are on disk: the run completes, then the program ends.
  EXPECT_THAT(disk.flushed, ElementsAre("/emu/ini"));
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].text,
            "Completed!!\n\n1 file was written.\n\nThe INI files are in "
            "/emu/ini.");
  EXPECT_EQ(model.Text(MainControl::lbl_prog), "Completed...");
  EXPECT_EQ(view.end_requests, 1);
}

// The pause after the listing is a wait that the window's messages may end:
// a close during it cuts it short.
TEST_F(MainFormModelTest, APauseEndsAtAClose) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  std::optional<bool> over_before_close;
  std::optional<bool> over_after_close;
  view_.on_sleep = [&](int milliseconds, const std::function<bool()>& done) {
    if (milliseconds != 5000 || over_before_close) return;
    over_before_close = done();
    model_.Close();
    over_after_close = done();
  };

  model_.Click(MainControl::Command1);

  ASSERT_TRUE(over_before_close.has_value());
  EXPECT_FALSE(*over_before_close);
  EXPECT_TRUE(*over_after_close);
  // The run then stops in its first game.
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_FALSE(disk_.files.count("/emu/ini/gridrun.ini"));
  EXPECT_EQ(view_.end_requests, 1);
}

TEST_F(MainFormModelTest, FocusMovesToAboutDuringARunAndBackToGo) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  std::vector<MainControl> focused_at_box;
  view_.on_box = [&](const FormBox&) { focused_at_box = view_.focused; };
  model_.Click(MainControl::Command1);
  EXPECT_THAT(focused_at_box, ElementsAre(MainControl::Command6));
  EXPECT_THAT(view_.focused,
              ElementsAre(MainControl::Command6, MainControl::Command1));
}

TEST_F(MainFormModelTest, CaptionsAreEnabledWithTheirControls) {
  Create();
  // Every caption starts as its control does.
  for (const main_form::CaptionOf& caption : main_form::kCaptions) {
    EXPECT_EQ(model_.Enabled(caption.label), model_.Enabled(caption.control))
        << Row(caption.label).name;
  }
  EXPECT_FALSE(model_.Enabled(MainControl::Label4));
  view_.events.clear();
  // Interlace enables its list, and the list's caption with it; clearing
  // every stretch option disables Direct 3D and its caption.
  model_.Click(MainControl::Chk_Interlace);
  EXPECT_TRUE(model_.Enabled(MainControl::ComboBox2));
  EXPECT_TRUE(model_.Enabled(MainControl::Label4));
  EXPECT_NE(
      std::find(view_.events.begin(), view_.events.end(), "changed:Label4"),
      view_.events.end());
  model_.Click(MainControl::Chk_Interlace);
  EXPECT_FALSE(model_.Enabled(MainControl::Chk_D3d));
  EXPECT_FALSE(model_.Enabled(MainControl::Label6));
  EXPECT_FALSE(model_.Enabled(MainControl::Label4));
}

TEST_F(MainFormModelTest, WhatACopyBringsAlongIsTakenOffAPath) {
  Create();
  const struct {
    const char* typed;
    const char* run_gets;
  } rows[] = {
      {"\"C:\\Emu\\mame.exe\"", "C:\\Emu\\mame.exe"},
      {"\"/opt/emu dir/mame\"", "/opt/emu dir/mame"},
      // Blanks a copy brings along, outside the quotes and inside them.
      {" \"/opt/mame\" ", "/opt/mame"},
      {"\" /opt/mame \"\t", "/opt/mame"},
      {"  /opt/emu dir/mame \r\n", "/opt/emu dir/mame"},
      {"\"/opt/mame", "\"/opt/mame"},
      {"\"", "\""},
      {"\"\"", ""},
  };
  for (const auto& row : rows) {
    model_.Edit(MainControl::Txt_Mame, row.typed);
    EXPECT_EQ(model_.Options().executable_path, row.run_gets) << row.typed;
    // The box keeps what was typed.
    EXPECT_EQ(model_.Text(MainControl::Txt_Mame), row.typed);
  }
}

struct PickCase {
  const char* name;
  std::string before;
  std::optional<std::string> answer;  // none: cancelled
  std::string after;
};

class PickerTest : public MainFormModelTest,
                   public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickerTest, ChoiceReplacesThePathCancelLeavesIt) {
  const PickCase& c = GetParam();
  Create();
  model_.Edit(MainControl::Txt_Mame, c.before);
  view_.picker_answer = c.answer;
  model_.Click(MainControl::Button3);
  model_.Click(MainControl::Button3);
  EXPECT_EQ(model_.Text(MainControl::Txt_Mame), c.after);
  // Every use starts from "*.exe" again, with the same filters: programs
  // first, then every file.
  ASSERT_EQ(view_.pickers.size(), 2u);
  for (const PickerRequest& request : view_.pickers) {
    EXPECT_EQ(request.file_name, "*.exe");
    EXPECT_EQ(request.title, "Select Mame.exe");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].text, "EXE Files (*.exe)");
    EXPECT_EQ(request.filters[0].pattern, "*.exe");
    EXPECT_EQ(request.filters[1].text, "All Files (*)");
    EXPECT_EQ(request.filters[1].pattern, "*");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PickerTest,
    ::testing::Values(
        PickCase{"cancelled", "typed by hand", std::nullopt, "typed by hand"},
        PickCase{"cancelled_on_empty", "", std::nullopt, ""},
        PickCase{"chosen", "g:\\mame32\\mame32.exe", "C:\\Emu\\emulator.exe",
                 "C:\\Emu\\emulator.exe"},
        PickCase{"the_filter_itself_is_no_choice", "kept", "*.exe", "kept"}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainFormModelTest, AboutOpensTheDialog) {
  Create();
  view_.events.clear();
  model_.Click(MainControl::Command6);
  EXPECT_THAT(view_.events, ElementsAre("about"));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using ::testing::Contains;
using ::testing::Not;

// With a folder for saved listings, Go a second time against the same
// emulator asks it for no listing, says so on the status line, and writes
// the same file.
TEST_F(MainFormModelTest, ASecondGoReadsTheSavedListing) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  runner_.capture_for["-version"].output = "0.251\n";
  model_.UseListingCache("/cache");
  std::vector<std::string> statuses;
  view_.on_pump = [&] {
    statuses.push_back(model_.Text(MainControl::lbl_prog));
  };

  model_.Click(MainControl::Command1);
  const std::string first = disk_.files.at("/emu/ini/gridrun.ini");
  ASSERT_EQ(runner_.calls.size(), 1u);
  EXPECT_THAT(statuses, Not(Contains("Reading the saved Mame listing")));
  disk_.files.erase("/emu/ini/gridrun.ini");
  runner_.calls.clear();
  statuses.clear();

  model_.Click(MainControl::Command1);
  EXPECT_EQ(runner_.calls.size(), 0u);
  EXPECT_THAT(statuses, Contains("Reading the saved Mame listing"));
  EXPECT_EQ(disk_.files.at("/emu/ini/gridrun.ini"), first);
  ASSERT_EQ(view_.boxes.size(), 2u);
  EXPECT_EQ(view_.boxes[1], view_.boxes[0]);
}

// Dashes before today's keys make files the emulator ignores: said when
// the box is ticked and at Go, once an emulator is known to read them, and
// in the box that ends the run.
TEST_F(MainFormModelTest, DashesForAnEmulatorOfTodayAreSaidToDoNothing) {
  Create();
  Emulator(Game("gridrun", "x 256 y 224"));
  CapturedOutput today;
  today.outcome = ExitedWith(0);
  today.output = "switchres 0\n";
  runner_.option_list = today;
  const auto warnings = [this] {
    int count = 0;
    for (const FormBox& box : view_.boxes) {
      if (box.text.find("ignores such lines") != std::string::npos) ++count;
    }
    return count;
  };

  // Not known yet: ticking says nothing; the run's own box says it.
  model_.Click(MainControl::Chk_AddDashes);
  EXPECT_EQ(warnings(), 0);
  model_.Click(MainControl::Command1);
  ASSERT_FALSE(view_.boxes.empty());
  EXPECT_NE(view_.boxes.back().text.find("Warning: every key line"),
            std::string::npos)
      << view_.boxes.back().text;
  EXPECT_EQ(warnings(), 1);

  // Known now: ticking it again says so at once, and once.
  model_.Click(MainControl::Chk_AddDashes);
  model_.Click(MainControl::Chk_AddDashes);
  EXPECT_EQ(warnings(), 2);
  EXPECT_NE(view_.boxes.back().text.find("/emu/mame"), std::string::npos);
  model_.Click(MainControl::Chk_AddDashes);
  model_.Click(MainControl::Chk_AddDashes);
  EXPECT_EQ(warnings(), 2);

  // An emulator of the classic keys hears nothing of it.
  today.output = "hwstretch 0\nswitchres 0\n";
  runner_.option_list = today;
  view_.boxes.clear();
  disk_.files["/emu2/mame"] = "an older emulator";
  disk_.folders.insert({"/emu2", "/emu2/ini"});
  model_.Edit(MainControl::Txt_Mame, "/emu2/mame");
  model_.Click(MainControl::Command1);
  EXPECT_EQ(warnings(), 0);
}

}  // namespace
}  // namespace qv
