// quorvane-ini end to end against the fake emulator, on every system: the
// same listing gives the same files byte for byte, whichever listing the
// emulator answers with, and an emulator that fails, crashes or cannot be
// started loses nothing.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "emulator_fixture.h"
#include "sample_data.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

constexpr const auto& kCatalogue = test::kFourModeCatalogue;
constexpr const auto& kListing = test::kThreeGameListing;

constexpr const auto& kXmlListing = test::kThreeGameXmlListing;

const std::map<std::string, std::string> kFiles = {
    {"alpha", test::kAlphaIni},
    {"beta", test::kBetaIni},
    {"gamma", test::kGammaIni},
};

// The same games for an emulator that knows switchres and not hwstretch.
const std::map<std::string, std::string> kCurrentFiles = {
    {"alpha",
     "## alpha ##\r\n\r\nswitchres 1\r\nunevenstretch 0\r\n"
     "resolution 320x240\r\n"},
    {"beta",
     "## beta ##\r\n\r\nswitchres 1\r\nunevenstretch 1\r\nfilter 0\r\n"
     "resolution 256x240\r\n"},
    {"gamma",
     "## gamma ##\r\n\r\nswitchres 1\r\nunevenstretch 0\r\n"
     "resolution 384x288\r\n"},
};

// Part of a current emulator's answer to -showconfig.
constexpr char kCurrentOptions[] =
    "#\n# CORE SEARCH PATH OPTIONS\n#\n"
    "inipath                   $HOME/.mame/ini\n"
    "switchres                 0\n"
    "unevenstretch             1\n"
    "filter                    1\n";

// Names no system may take as a file name, among ordinary games (the
// listing reader lowers their case).
std::string ListingWithDeviceNames() {
  std::string text;
  for (const char* name :
       {"con", "Aux", "NUL.txt", "com1", "LPT9.old", "dot.", "alpha"}) {
    text +=
        std::string("game (\n\tname ") + name +
        "\n\tvideo ( screen raster orientation horizontal x 256 y 224 )\n)\n";
  }
  return text;
}

struct Row {
  const char* name;
  // The emulator's script; {log}, {listing}, {xml}, {partial} and
  // {devices} name files beside it.
  std::string script;
  int exit_code;
  std::vector<std::string> stderr_has;
  // The options it was started with, apart from the option-list question,
  // which is asked beside the listing, in no set order.
  std::string calls;
  std::vector<std::string> written;  // games whose files are as in `files`
  // The emulator's folder, under the test's folder.
  std::string folder = "emu";
  const std::map<std::string, std::string>* files = &kFiles;
};

// The lines of `log` other than the option-list question, and how often
// that was asked.
std::pair<std::string, int> WithoutOptionListQuestion(const std::string& log) {
  std::string kept;
  int asked = 0;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(start, end - start);
    if (line == "-showconfig\n") {
      ++asked;
    } else {
      kept += line;
    }
    start = end;
  }
  return {kept, asked};
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class EmulatorTest : public ::testing::TestWithParam<Row> {};

TEST_P(EmulatorTest, WritesTheSameFilesAndLosesNothing) {
  const Row& row = GetParam();
  TempFolder root;
  const std::string folder = root / row.folder;
  fs::create_directories(FromUtf8(folder + "/ini"));
  WriteFile(root / "catalogue.txt", kCatalogue);
  WriteFile(root / "listing.txt", kListing);
  WriteFile(root / "listing.xml", kXmlListing);
  WriteFile(root / "partial.txt",
            std::string(kListing).substr(
                0, std::string(kListing).find("game (", 10)) +
                "game (\n\tname beta\n");
  WriteFile(root / "devices.txt", ListingWithDeviceNames());
  WriteFile(root / "options.txt", kCurrentOptions);
  const std::string kept = "## my own beta ##\r\n";
  WriteFile(folder + "/ini/beta.ini", kept);
  std::string script = row.script;
  const std::pair<const char*, std::string> names[] = {
      {"{log}", root / "calls.log"},       {"{listing}", root / "listing.txt"},
      {"{xml}", root / "listing.xml"},     {"{partial}", root / "partial.txt"},
      {"{devices}", root / "devices.txt"}, {"{options}", root / "options.txt"}};
  for (const auto& [key, value] : names) {
    for (std::size_t at; (at = script.find(key)) != std::string::npos;) {
      script.replace(at, std::string(key).size(), value);
    }
  }
  const std::string mame =
      InstallFakeEmulator(folder + "/" + ProgramFileName("mame"), script);

  const CliRun run =
      RunCli({"--mame", mame, "--catalogue", root / "catalogue.txt"});

  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
  for (const std::string& text : row.stderr_has) {
    EXPECT_THAT(run.err, HasSubstr(text));
  }
  const auto [calls, asked] =
      WithoutOptionListQuestion(ReadFile(root / "calls.log"));
  EXPECT_EQ(calls, row.calls);
  EXPECT_EQ(asked, 1) << "the option list is asked for once per run";
  std::map<std::string, std::string> expected;
  for (const std::string& game : row.written) {
    expected[game] = row.files->at(game);
  }
  // beta's file of its own: its line stays, after the tool's when written.
  expected["beta"] += kept;
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(FromUtf8(folder + "/ini"))) {
    const std::u8string name = entry.path().filename().u8string();
    std::string file(name.begin(), name.end());
    EXPECT_FALSE(file.rfind(".qv-", 0) == 0) << "left behind: " << file;
    ASSERT_GT(file.size(), 4u);
    found[file.substr(0, file.size() - 4)] = ReadFile(folder + "/ini/" + file);
  }
  EXPECT_EQ(found, expected);
}

const Row kRows[] = {
    {"AnswersListInfo",
     "* log {log}\n-listinfo out {listing}\n-listinfo exit 0\n"
     "* err Error: unknown option: $1\n* exit 6\n",
     0,
     {"3 games read, 3 files written"},
     "-listinfo\n",
     {"alpha", "beta", "gamma"}},
    {"RefusesListInfoAndAnswersListXml",
     "* log {log}\n-listxml out {xml}\n-listxml exit 0\n"
     "* err Error: unknown option: $1\n* exit 6\n",
     0,
     {"Error: unknown option: -listinfo", "3 files written"},
     "-listinfo\n-listxml\n",
     {"alpha", "beta", "gamma"}},
    {"FailsWhateverItIsAsked",
     "* log {log}\n* err something went wrong\n* exit 3\n",
     1,
     {"something went wrong", "exit status 3", "0 games read"},
     "-listinfo\n-listxml\n",
     {}},
    {"CrashesInTheMiddleOfItsListing",
     "* log {log}\n-listinfo out {partial}\n-listinfo crash\n",
     0,
     {"warning: The emulator", "ended with", "1 games read"},
     "-listinfo\n",
     {"alpha"}},
    {"ListsNamesNoSystemTakes",
     "* log {log}\n-listinfo out {devices}\n",
     0,
     {"passed over a game whose name cannot be a file name: \"con\"",
      "name: \"nul.txt\"", "name: \"dot.\"", "7 games read, 1 files written",
      "6 passed over"},
     "-listinfo\n",
     {"alpha"}},
    {"LivesInAFolderWithSpacesAndLetters",
     "* log {log}\n-listinfo out {listing}\n",
     0,
     {"3 files written"},
     "-listinfo\n",
     {"alpha", "beta", "gamma"},
     "my emu \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
    {"KnowsSwitchresAndNotHwstretch",
     "* log {log}\n-showconfig out {options}\n-showconfig exit 0\n"
     "-listinfo out {listing}\n",
     0,
     {"3 files written", "current keys"},
     "-listinfo\n",
     {"alpha", "beta", "gamma"},
     "emu",
     &kCurrentFiles},
};

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

// The files of a folder, by name.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(FromUtf8(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    const std::string file(name.begin(), name.end());
    found[file] = ReadFile(folder + "/" + file);
  }
  return found;
}

// The fake emulator in `root`/emu (with its ini folder) running `script`,
// whose {log}, {listing}, {xml} and {options} name the files of that name
// in `root`, written here with the catalogue. Sets `filled` to the script
// as written.
std::string SavedListingEmulator(const TempFolder& root,
                                 const std::string& script,
                                 std::string* filled) {
  const std::string folder = root / "emu";
  fs::create_directories(FromUtf8(folder + "/ini"));
  WriteFile(root / "catalogue.txt", kCatalogue);
  WriteFile(root / "listing.txt", kListing);
  WriteFile(root / "listing.xml", kXmlListing);
  WriteFile(root / "options.txt", kCurrentOptions);
  std::string text = script;
  const std::pair<const char*, std::string> names[] = {
      {"{log}", root / "calls.log"},
      {"{listing}", root / "listing.txt"},
      {"{xml}", root / "listing.xml"},
      {"{options}", root / "options.txt"}};
  for (const auto& [key, value] : names) {
    for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
      text.replace(at, std::string(key).size(), value);
    }
  }
  if (filled) *filled = text;
  return InstallFakeEmulator(folder + "/" + ProgramFileName("mame"), text);
}

// A re-run against the same emulator asks it for nothing but its version,
// and writes the very files its own listing gave; a changed emulator, a
// damaged saved listing and --fresh-listing each ask it again. The emulator
// logs each start but the version question.
TEST(SavedListingCliTest, ARerunAsksTheEmulatorAgainOnlyWhenInDoubt) {
  struct Format {
    const char* name;
    const char* script;
    const char* first_calls;  // the listings asked for, when asked
  };
  const Format formats[] = {
      {"listinfo",
       "* log {log}\n-showconfig out {options}\n-listinfo out {listing}\n",
       "-listinfo\n"},
      {"listxml",
       "* log {log}\n-showconfig out {options}\n-listxml out {xml}\n"
       "-listinfo exit 6\n",
       "-listinfo\n-listxml\n"},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    TempFolder root;
    CacheFolderForPrograms cache(root / "cache");
    std::string script;
    const std::string mame = SavedListingEmulator(root, format.script, &script);
    const std::string entry_folder = root / "cache/quorvane-tool";

    struct Step {
      const char* what;
      std::function<void()> before;
      std::vector<std::string> options;
      bool asks;         // the emulator is asked for its listing
      std::string note;  // on standard error
    };
    const Step steps[] = {
        {"first run", [] {}, {}, true, ""},
        {"re-run", [] {}, {}, false, ""},
        {"fresh listing", [] {}, {"--fresh-listing"}, true, ""},
        {"re-run after it", [] {}, {}, false, ""},
        {"another build",
         [&] { WriteFile(mame + ".script", script + "# another build\n"); },
         {},
         true,
         "has changed since its listing was saved"},
        {"damaged",
         [&] {
           const auto files = FilesOf(entry_folder);
           ASSERT_EQ(files.size(), 1u);
           const std::string& bytes = files.begin()->second;
           WriteFile(entry_folder + "/" + files.begin()->first,
                     bytes.substr(0, bytes.size() / 2));
         },
         {},
         true,
         "is cut short; asking the emulator again"},
        {"re-run after all that", [] {}, {}, false, ""},
    };
    std::map<std::string, std::string> first_files;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.before();
      WriteFile(root / "calls.log", "");
      const std::string ini = root / ("ini " + std::string(step.what));
      fs::create_directories(FromUtf8(ini));
      std::vector<std::string> args = {"--mame",      mame,
                                       "--catalogue", root / "catalogue.txt",
                                       "--ini-dir",   ini};
      args.insert(args.end(), step.options.begin(), step.options.end());
      const CliRun run = RunCli(args);
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_THAT(run.err, HasSubstr("3 files written"));
      EXPECT_THAT(run.err, HasSubstr("current keys"));
      const auto [calls, asked] =
          WithoutOptionListQuestion(ReadFile(root / "calls.log"));
      EXPECT_EQ(calls, step.asks ? format.first_calls : "");
      // The option list is asked each run: it names the folders the
      // emulator reads now.
      EXPECT_EQ(asked, 1);
      if (step.asks) {
        EXPECT_THAT(run.err, Not(HasSubstr("; saved listing of")));
      } else {
        EXPECT_THAT(run.err, HasSubstr("; saved listing of " + mame + ", "));
      }
      if (!step.note.empty()) {
        EXPECT_THAT(run.err, HasSubstr(step.note));
      }
      const std::map<std::string, std::string> files = FilesOf(ini);
      if (first_files.empty()) first_files = files;
      EXPECT_EQ(files, first_files);
      EXPECT_EQ(FilesOf(entry_folder).size(), 1u);
    }
  }
}

// Runs that save and read the same emulator's listing at once all succeed
// with the same files: none reads half of one, none waits for another.
TEST(SavedListingCliTest, RunsAtOnceShareTheSavedListing) {
  TempFolder root;
  CacheFolderForPrograms cache(root / "cache");
  const std::string mame =
      SavedListingEmulator(root, "-listinfo out {listing}\n", nullptr);
  constexpr int kRuns = 3;
  std::vector<CliRun> runs(2 * kRuns);
  std::vector<std::string> inis;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    inis.push_back(root / ("ini" + std::to_string(i)));
    fs::create_directories(FromUtf8(inis.back()));
  }
  // One side asks the emulator afresh each time, so the saved listing is
  // replaced while the other side reads it.
  const auto side = [&](std::size_t first, bool fresh) {
    for (std::size_t i = first; i < first + kRuns; ++i) {
      std::vector<std::string> args = {
          "--mame", mame,      "--catalogue", root / "catalogue.txt",
          "--keys", "classic", "--ini-dir",   inis[i]};
      if (fresh) args.push_back("--fresh-listing");
      runs[i] = RunCli(args);
    }
  };
  std::thread saving(side, 0, true);
  side(kRuns, false);
  saving.join();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].exit_code, 0) << i << ": " << runs[i].err;
    EXPECT_THAT(runs[i].err, Not(HasSubstr("saved for the next run"))) << i;
    EXPECT_THAT(runs[i].err, Not(HasSubstr("asking"))) << i;
    EXPECT_EQ(FilesOf(inis[i]), FilesOf(inis[0])) << i;
  }
  EXPECT_EQ(FilesOf(inis[0]).size(), 3u);
}

// A saved listing the user made read-only (on Windows, the read-only
// attribute) is the tool's own all the same: it is read, and once it is in
// doubt it is replaced by the answer the emulator gives again.
TEST(SavedListingCliTest, AReadOnlySavedListingIsUsedAndReplacedWhenInDoubt) {
  TempFolder root;
  CacheFolderForPrograms cache(root / "cache");
  std::string script;
  const std::string mame = SavedListingEmulator(
      root, "* log {log}\n-listinfo out {listing}\n", &script);
  const std::string entry_folder = root / "cache/quorvane-tool";
  const auto entry = [&] {
    const auto files = FilesOf(entry_folder);
    return files.size() == 1 ? entry_folder + "/" + files.begin()->first
                             : std::string();
  };
  const auto make_read_only = [&] {
    fs::permissions(FromUtf8(entry()),
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    bool asks;
  };
  const Step steps[] = {
      {"first run", [] {}, true},
      {"read-only", make_read_only, false},
      {"read-only, another build",
       [&] {
         make_read_only();
         WriteFile(mame + ".script", script + "# another build\n");
       },
       true},
      {"re-run", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    WriteFile(root / "calls.log", "");
    const CliRun run = RunCli({"--mame", mame, "--catalogue",
                               root / "catalogue.txt", "--keys", "classic"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("3 games read"));
    EXPECT_THAT(run.err, Not(HasSubstr("not saved")));
    EXPECT_THAT(run.err, Not(HasSubstr("not a file of the tool's own")));
    const bool asked =
        ReadFile(root / "calls.log").find("-listinfo") != std::string::npos;
    EXPECT_EQ(asked, step.asks);
    EXPECT_FALSE(entry().empty());
  }
}

// What runs killed outright left behind, in each folder a run writes (the
// ini folder, beside the emulator, the saved listings' folder), is removed
// by the next run, and counted; a file of a process that still runs stays.
// A dry run writes in neither of the first two, and removes nothing there.
TEST(LeftoverCliTest, ARunRemovesWhatKilledRunsLeftBehind) {
  TempFolder root;
  CacheFolderForPrograms cache(root / "cache");
  const std::string mame =
      SavedListingEmulator(root, "-listinfo out {listing}\n", nullptr);
  const std::string folders[] = {root / "emu/ini", root / "emu",
                                 root / "cache/quorvane-tool"};
  fs::create_directories(FromUtf8(folders[2]));
  const EndedProcess killed;
  const std::string left = ".qv-" + std::to_string(killed.pid()) + "-3.tmp";
  const std::string live = ".qv-" + std::to_string(ThisProcess()) + "-3.tmp";
  struct Step {
    const char* what;
    std::vector<std::string> options;
    std::vector<bool> removed;  // in each folder
    const char* note;
  };
  const Step steps[] = {
      {"a dry run",
       {"--dry-run"},
       {false, false, true},
       "removed 1 temporary file that a killed run had left behind"},
      {"a run",
       {},
       {true, true, true},
       "removed 3 temporary files that killed runs had left behind"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (const std::string& folder : folders) {
      WriteFile(folder + "/" + left, "a listing cut short");
      WriteFile(folder + "/" + live, "a listing being written");
    }
    std::vector<std::string> args = {
        "--mame", mame,      "--catalogue",    root / "catalogue.txt",
        "--keys", "classic", "--fresh-listing"};
    args.insert(args.end(), step.options.begin(), step.options.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(step.note));
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(fs::exists(FromUtf8(folders[i] + "/" + left)), !step.removed[i])
          << folders[i];
      EXPECT_TRUE(fs::exists(FromUtf8(folders[i] + "/" + live))) << folders[i];
    }
  }
  // Nothing left to remove, nothing said.
  const CliRun again = RunCli({"--mame", mame, "--catalogue",
                               root / "catalogue.txt", "--keys", "classic"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_THAT(again.err, Not(HasSubstr("temporary file")));
}

// A saved listing of either format, given with --listing and --ini-dir,
// gives the same files byte for byte as the emulator's own listing, on
// every system.
TEST(ListingFileTest, EitherFormatGivesTheSameFilesOnEverySystem) {
  struct Case {
    const char* name;
    const char* listing;
    std::vector<std::string> options;
    const std::map<std::string, std::string>* files;
  };
  const Case cases[] = {
      {"listing.txt", kListing, {}, &kFiles},
      {"listing.xml", kXmlListing, {}, &kFiles},
      {"listing.txt", kListing, {"--keys", "current"}, &kCurrentFiles},
      {"listing.xml", kXmlListing, {"--keys", "current"}, &kCurrentFiles},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const std::string ini = root / "ini dir";
    fs::create_directories(FromUtf8(ini));
    WriteFile(root / "catalogue.txt", kCatalogue);
    WriteFile(root / c.name, c.listing);
    std::vector<std::string> args = {"--listing",   root / c.name,
                                     "--ini-dir",   ini,
                                     "--catalogue", root / "catalogue.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args);
    const std::string what =
        std::string(c.name) + (c.options.empty() ? "" : " " + c.options[1]);
    EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(FromUtf8(ini))) {
      const std::u8string name = entry.path().filename().u8string();
      const std::string file(name.begin(), name.end());
      ASSERT_GT(file.size(), 4u) << what;
      EXPECT_EQ(file.substr(file.size() - 4), ".ini") << what << ": " << file;
      found[file.substr(0, file.size() - 4)] = ReadFile(ini + "/" + file);
    }
    EXPECT_EQ(found, *c.files) << what;
  }
}

// The ini folder goes away in the middle of a run (here the emulator
// removes it while it lists its games, once the files of its first hundred
// games are there, so that none is open when it goes): the run fails naming
// a file in it and the cause, never says it completed, and leaves no
// temporary file anywhere.
TEST(EmulatorMidRunTest, AnIniFolderRemovedInTheMiddleFailsTheRun) {
  TempFolder root;
  const std::string folder = root / "emu";
  const std::string ini = folder + "/ini";
  fs::create_directories(FromUtf8(ini));
  WriteFile(root / "catalogue.txt", kCatalogue);
  std::string first = "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n";
  std::string second;
  for (int i = 0; i < 200; ++i) {
    std::string& part = i < 100 ? first : second;
    part += "<machine name=\"g" + std::to_string(i) +
            "\"><display type=\"raster\" rotate=\"0\" width=\"320\" "
            "height=\"240\"/></machine>\n";
  }
  second += "</mame>\n";
  WriteFile(root / "first.xml", first);
  WriteFile(root / "second.xml", second);
  const std::string mame = InstallFakeEmulator(
      folder + "/" + ProgramFileName("mame"),
      "-listinfo exit 6\n-listxml out " + (root / "first.xml") +
          "\n-listxml waitfor " + ini + "/g99.ini\n-listxml rmtree " + ini +
          "\n-listxml out " + (root / "second.xml") + "\n");

  const CliRun run = RunCli({"--mame", mame, "--catalogue",
                             root / "catalogue.txt", "--keys", "classic"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_THAT(run.err, HasSubstr("ini"));
  EXPECT_THAT(run.err, HasSubstr(".ini: "));
  EXPECT_THAT(run.err, Not(HasSubstr("Completed")));
  EXPECT_FALSE(fs::exists(FromUtf8(ini)));
  for (const auto& entry :
       fs::recursive_directory_iterator(FromUtf8(root.path()))) {
    const std::u8string name = entry.path().filename().u8string();
    EXPECT_NE(name.rfind(u8".qv-", 0), 0u)
        << "left behind: " << std::string(name.begin(), name.end());
  }
}

TEST(EmulatorStartTest, AProgramThatCannotStartIsReported) {
  TempFolder root;
  fs::create_directories(FromUtf8(root / "ini"));
  WriteFile(root / "catalogue.txt", kCatalogue);
  const std::string mame = root / ProgramFileName("mame");
  WriteFile(mame, "not a program\n");
  const CliRun run =
      RunCli({"--mame", mame, "--catalogue", root / "catalogue.txt"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  // Where the system keeps a permission to run a file, the check finds it
  // missing; elsewhere the start fails.
  EXPECT_THAT(run.err,
              ::testing::AnyOf(HasSubstr("Can't start the emulator " + mame),
                               HasSubstr(mame + ": is a file that cannot be "
                                                "run")));
  EXPECT_THAT(run.err, Not(HasSubstr("Completed")));
  EXPECT_TRUE(fs::is_empty(FromUtf8(root / "ini")));
}

// The process numbers in `pid_file`, one a line.
std::vector<long> ProcessNumbers(const std::string& pid_file) {
  std::vector<long> numbers;
  std::istringstream lines(ReadFile(pid_file));
  for (long number; lines >> number;) numbers.push_back(number);
  return numbers;
}

// quorvane-ini is ended outright (nothing it does can stop that) while its
// emulators hang, deaf to every request to end: none of them outlives it,
// whichever way it started them.
TEST(EmulatorLifetimeTest, NoEmulatorOutlivesTheToolKilledOutright) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::size_t emulators;  // how many run at once
  };
  const Case cases[] = {
      {"the listing into its file", {"--keys", "classic"}, 1},
      {"the listing as it comes", {"--keys", "classic", "--dry-run"}, 1},
      {"the option list beside the listing", {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::string folder = root / "emu";
    fs::create_directories(FromUtf8(folder + "/ini"));
    WriteFile(root / "catalogue.txt", kCatalogue);
    const std::string pid_file = root / "emulators.pid";
    const std::string mame =
        InstallFakeEmulator(folder + "/" + ProgramFileName("mame"),
                            "* ignore\n* pid " + pid_file + "\n* hang\n");
    std::vector<std::string> args = {"--mame", mame, "--catalogue",
                                     root / "catalogue.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramAside tool(CliPath(), args);
    ASSERT_TRUE(tool.started());
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ProcessNumbers(pid_file).size() < c.emulators &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<long> emulators = ProcessNumbers(pid_file);
    ASSERT_EQ(emulators.size(), c.emulators) << "the emulators never ran";

    tool.KillOutright();
    for (const long pid : emulators) {
      EXPECT_TRUE(WaitUntilEnded(pid, std::chrono::seconds(10)))
          << "emulator " << pid << " outlives the tool";
      KillOutright(pid);
    }
  }
}

// The emulator starts a program of its own that writes the listing, deaf
// to every request to end, as a wrapper does; quorvane-ini is ended
// outright: neither outlives it by more than the program's next write.
TEST(EmulatorLifetimeTest, NothingTheEmulatorStartedOutlivesTheToolKilled) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"the listing into its file", {}},
      {"the listing as it comes", {"--dry-run"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::string folder = root / "emu";
    fs::create_directories(FromUtf8(folder + "/ini"));
    WriteFile(root / "catalogue.txt", kCatalogue);
    const std::string pid_file = root / "emulators.pid";
    const std::string mame =
        InstallFakeEmulator(folder + "/" + ProgramFileName("mame"),
                            "-listinfo ignore\n-listinfo pid " + pid_file +
                                "\n-listinfo linger\n-listinfo hang\n"
                                "-linger ignore\n-linger pid " +
                                pid_file + "\n-linger trickle 20\n");
    std::vector<std::string> args = {"--mame",      mame,
                                     "--catalogue", root / "catalogue.txt",
                                     "--keys",      "classic"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramAside tool(CliPath(), args);
    ASSERT_TRUE(tool.started());
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ProcessNumbers(pid_file).size() < 2 &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<long> emulators = ProcessNumbers(pid_file);
    ASSERT_EQ(emulators.size(), 2u) << "the emulator and its own never ran";

    tool.KillOutright();
    for (const long pid : emulators) {
      EXPECT_TRUE(WaitUntilEnded(pid, std::chrono::seconds(10)))
          << "process " << pid << " outlives the tool";
      KillOutright(pid);
    }
  }
}

}  // namespace
}  // namespace qv::test
