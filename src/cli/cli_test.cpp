// quorvane-ini end to end: a fixture emulator, a small catalogue, and the
// files that land in its ini folder.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "failing_syscalls.h"
#include "sample_data.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const auto& kCatalogue = test::kFourModeCatalogue;
constexpr const auto& kListing = test::kThreeGameListing;
constexpr const auto& kAlpha = test::kAlphaIni;
constexpr const auto& kBeta = test::kBetaIni;
constexpr const auto& kGamma = test::kGammaIni;

constexpr const auto& kXmlListing = test::kThreeGameXmlListing;

// An emulator that refuses -listinfo, as current ones do, and logs how it
// was called.
std::string XmlOnlyScript(const std::string& log) {
  return "#!/bin/sh\n"
         "echo \"$@\" >> '" +
         log +
         "'\n"
         "if [ \"$1\" != -listxml ]; then\n"
         "  echo \"Error: unknown option: $1\" >&2; exit 6\n"
         "fi\n"
         "cat <<'EOF'\n" +
         std::string(kXmlListing) + "EOF\n";
}

std::string ListingScript(const std::string& listing) {
  return "#!/bin/sh\n"
         "[ \"$1\" = -listinfo ] || { echo \"bad option $1\" >&2; exit 6; }\n"
         "[ $# -eq 1 ] || exit 7\n"
         "cat <<'EOF'\n" +
         listing + "EOF\n";
}

// An emulator that lists its options as current builds do and otherwise
// behaves as `script`.
std::string WithOptionList(const std::string& list, const std::string& script) {
  return "#!/bin/sh\n"
         "if [ \"$1\" = -showconfig ]; then\ncat <<'EOF'\n" +
         list + "EOF\nexit 0\nfi\n" +
         script.substr(std::string("#!/bin/sh\n").size());
}

constexpr char kCurrentOptionList[] =
    "#\n# CORE SCREEN OPTIONS\n#\nunevenstretch             1\n"
    "#\n# OSD FULL SCREEN OPTIONS\n#\nswitchres                 0\n";
constexpr char kCurrentBeta[] =
    "## beta ##\r\n\r\nswitchres 1\r\nunevenstretch 1\r\nfilter 0\r\n"
    "resolution 256x240\r\n";

// The calls logged by a fixture emulator, apart from the one for its option
// list, which runs beside the listing and may come at any place, and the
// question for its version before it.
std::string ListingCalls(const std::string& log) {
  std::string out;
  int option_lists = 0;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    at = end == std::string::npos ? log.size() : end + 1;
    if (line == "-showconfig") {
      ++option_lists;
    } else if (line != "-version") {
      out += line + "\n";
    }
  }
  EXPECT_EQ(option_lists, 1) << log;
  return out;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "catalogue.txt", kCatalogue);
    MakeEmulator(dir_.path(), ListingScript(kListing));
  }
  std::string MakeEmulator(const std::string& folder,
                           const std::string& script) {
    fs::create_directories(folder + "/ini");
    WriteScript(folder + "/mame", script);
    return folder + "/mame";
  }
  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--mame", dir_ / "mame", "--catalogue",
                                     dir_ / "catalogue.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::string Ini(const std::string& game) {
    return ReadFile(dir_.path() + "/ini/" + game + ".ini");
  }

  TempFolder dir_;
};

TEST_F(CliTest, WritesEveryGameFileByteForByte) {
  const CliRun run = RunCli(Args({}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Ini("alpha"), kAlpha);
  EXPECT_EQ(Ini("beta"), kBeta);
  EXPECT_EQ(Ini("gamma"), kGamma);
  EXPECT_THAT(run.err, HasSubstr("3 games read, 3 files written"));
  EXPECT_THAT(run.err, HasSubstr(dir_.path() + "/ini"));
}

TEST_F(CliTest, OptionsShapeTheStretchedFile) {
  struct Row {
    std::vector<std::string> options;
    const char* beta;
  };
  const Row rows[] = {
      {{"--d3d", "--dashes", "--stretch-res", "320x240"},
       "## beta ##\r\n\r\n-hwstretch 1\r\n-effect sharp\r\n-direct3d 1\r\n"
       "-d3dfilter none\r\n-d3deffect sharp\r\n-resolution 320x240\r\n"},
      // Interlace stretches only up to 450 target lines; beta has 480, so
      // it keeps its mode unstretched, and without stretch no Direct3D.
      {{"--tall", "interlace"},
       "## beta ##\r\n\r\nhwstretch 0\r\nresolution 640x480\r\n"},
      {{"--tall", "interlace", "--interlace-res", "640x480", "--d3d"},
       "## beta ##\r\n\r\nhwstretch 0\r\nresolution 640x480\r\n"},
      {{"--tall", "none", "--d3d"},
       "## beta ##\r\n\r\nhwstretch 0\r\nresolution 640x480\r\n"},
  };
  for (const Row& row : rows) {
    const CliRun run = RunCli(Args(row.options));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Ini("beta"), row.beta) << ::testing::PrintToString(row.options);
  }
}

TEST_F(CliTest, NoOverwriteLeavesAnExistingFileUntouched) {
  const std::string mine = "# my own settings\nresolution 1x1\n";
  WriteFile(dir_.path() + "/ini/beta.ini", mine);
  const CliRun run = RunCli(Args({"--no-overwrite"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Ini("beta"), mine);
  EXPECT_EQ(Ini("alpha"), kAlpha);
  EXPECT_THAT(run.err, HasSubstr("2 files written, 1 left alone"));

  // Without the option the file is updated: the tool's lines first, then
  // the owner's, less the resolution the tool sets now.
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  EXPECT_EQ(Ini("beta"), std::string(kBeta) + "# my own settings\r\n");
  // Replaced whole, on request.
  ASSERT_EQ(RunCli(Args({"--replace-whole"})).exit_code, 0);
  EXPECT_EQ(Ini("beta"), kBeta);
}

TEST_F(CliTest, ChecksFailWithTheirMessages) {
  TempFolder other;
  fs::create_directories(other / "folder.exe");
  WriteScript(other / "noini", ListingScript(kListing));
  struct Row {
    std::string mame;
    std::string message;
  };
  const Row rows[] = {
      {other / "missing", other / "missing" + ": does not exist (Error: "
                                              "Can't find Mame executable.)"},
      {other / "folder.exe",
       other / "folder.exe" + ": is a folder, not the emulator's program"},
      {other / "noini", "quorvane-ini: " + other / "ini" +
                            ": the folder where the emulator reads game INI "
                            "files does not exist"},
  };
  for (const Row& row : rows) {
    const CliRun run =
        RunCli({"--mame", row.mame, "--catalogue", dir_ / "catalogue.txt"});
    EXPECT_EQ(run.exit_code, 1) << row.mame;
    EXPECT_THAT(run.err, HasSubstr(row.message)) << row.mame;
  }
  EXPECT_FALSE(fs::exists(other / "listinfo2.txt"));
}

TEST_F(CliTest, DeletesTheOldListingAndKeepsTheNewOne) {
  WriteFile(dir_ / "listinfo.txt", "old");
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  EXPECT_FALSE(fs::exists(dir_ / "listinfo.txt"));
  EXPECT_EQ(ReadFile(dir_ / "listinfo2.txt"), kListing);
}

TEST_F(CliTest, AnEmulatorThatFailsIsReportedNotCompleted) {
  MakeEmulator(dir_.path(),
               "#!/bin/sh\necho 'something went wrong' >&2\nexit 3\n");
  const CliRun run = RunCli(Args({}));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("exit status 3"));
  EXPECT_THAT(run.err, HasSubstr("0 games read"));
}

TEST_F(CliTest, AnEmulatorPathIsNeverInterpreted) {
  const std::string folder = dir_ / "my emu $HOME ;touch pwned& 'q\"";
  const std::string mame = MakeEmulator(folder, ListingScript(kListing));
  const CliRun run =
      RunCli({"--mame", mame, "--catalogue", dir_ / "catalogue.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(folder + "/ini/alpha.ini"), kAlpha);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(CliTest, DryRunPrintsEachGameAndWritesNothing) {
  const CliRun run = RunCli(Args({"--dry-run"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "alpha 256x224 h -> 320x240 hwstretch 0\n"
            "beta 640x480 h -> 256x240 hwstretch 1\n"
            "gamma 224x288 v -> 384x288 hwstretch 0\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "ini"));
}

TEST_F(CliTest, KeysFollowTheEmulatorsOptionListOrTheCommandLine) {
  struct Row {
    bool current_emulator;
    std::vector<std::string> options;
    const char* beta;
    const char* summary;
    bool note;  // the emulator could not tell, and the run says so
  };
  const Row rows[] = {
      {true, {}, kCurrentBeta, "; current keys;", false},
      {true, {"--keys", "auto"}, kCurrentBeta, "; current keys;", false},
      {true, {"--keys", "classic"}, kBeta, "; classic keys;", false},
      {false, {}, kBeta, "; classic keys;", true},
      {false, {"--keys", "current"}, kCurrentBeta, "; current keys;", false},
  };
  for (const Row& row : rows) {
    MakeEmulator(dir_.path(), row.current_emulator
                                  ? WithOptionList(kCurrentOptionList,
                                                   ListingScript(kListing))
                                  : ListingScript(kListing));
    const CliRun run = RunCli(Args(row.options));
    const std::string what = ::testing::PrintToString(row.options) + run.err;
    ASSERT_EQ(run.exit_code, 0) << what;
    EXPECT_EQ(Ini("beta"), row.beta) << what;
    EXPECT_THAT(run.err, HasSubstr(row.summary)) << what;
    if (row.note) {
      EXPECT_THAT(
          run.err,
          HasSubstr("quorvane-ini: note: The emulator " + dir_ / "mame" +
                    " gave no option list: -showconfig ended with "
                    "exit status 6; the classic keys are written."));
    } else {
      EXPECT_THAT(run.err, Not(HasSubstr("keys are written"))) << what;
    }
  }
}

TEST_F(CliTest, DryRunNamesTheStretchKeyOfItsSet) {
  MakeEmulator(dir_.path(),
               WithOptionList(kCurrentOptionList, ListingScript(kListing)));
  const CliRun run = RunCli(Args({"--dry-run"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "alpha 256x224 h -> 320x240 unevenstretch 0\n"
            "beta 640x480 h -> 256x240 unevenstretch 1\n"
            "gamma 224x288 v -> 384x288 unevenstretch 0\n");
  EXPECT_THAT(run.err, HasSubstr("; current keys; INI files would go to " +
                                 dir_ / "ini" + "\n"));
  EXPECT_TRUE(fs::is_empty(dir_ / "ini"));
}

TEST_F(CliTest, ReadsAGivenListingInsteadOfStartingTheEmulator) {
  WriteFile(dir_ / "saved.txt", kListing);
  TempFolder out;
  const CliRun run =
      RunCli({"--listing", dir_ / "saved.txt", "--ini-dir", out.path(),
              "--catalogue", dir_ / "catalogue.txt"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(out / "gamma.ini"), kGamma);
  EXPECT_FALSE(fs::exists(dir_ / "listinfo2.txt"));
}

TEST_F(CliTest, AnEmulatorRefusingListInfoIsAskedForXml) {
  MakeEmulator(dir_.path(), XmlOnlyScript(dir_ / "calls.log"));
  const CliRun run = RunCli(Args({}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ListingCalls(ReadFile(dir_ / "calls.log")),
            "-listinfo\n-listxml\n");
  EXPECT_EQ(Ini("alpha"), kAlpha);
  EXPECT_EQ(Ini("beta"), kBeta);
  EXPECT_EQ(Ini("gamma"), kGamma);
}

TEST_F(CliTest, AnEmulatorAnsweringListInfoNeverSeesListXml) {
  const std::string log = dir_ / "calls.log";
  MakeEmulator(dir_.path(), "#!/bin/sh\necho \"$@\" >> '" + log + "'\n" +
                                ListingScript(kListing).substr(10));
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  EXPECT_EQ(ListingCalls(ReadFile(log)), "-listinfo\n");
}

TEST_F(CliTest, ListingFormatIsToldOrForced) {
  WriteFile(dir_ / "saved.xml", kXmlListing);
  WriteFile(dir_ / "saved.txt", kListing);
  struct Row {
    std::vector<std::string> args;
    int exit_code;
    bool written;
  };
  const Row rows[] = {
      {{"--listing", dir_ / "saved.xml"}, 0, true},
      {{"--listing", dir_ / "saved.xml", "--format", "listxml"}, 0, true},
      {{"--listing", dir_ / "saved.txt", "--format", "listinfo"}, 0, true},
      // Read as the other format, neither gives a game: the text parser
      // finds no block in XML, and XML rejects plain text.
      {{"--listing", dir_ / "saved.xml", "--format", "listinfo"}, 0, false},
      {{"--listing", dir_ / "saved.txt", "--format", "listxml"}, 1, false},
  };
  for (const Row& row : rows) {
    TempFolder out;
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--ini-dir", out.path(), "--catalogue",
                             dir_ / "catalogue.txt"});
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exit_code, row.exit_code)
        << ::testing::PrintToString(args) << run.err;
    EXPECT_EQ(ReadFile(out / "gamma.ini"), row.written ? kGamma : "")
        << ::testing::PrintToString(args);
  }
}

TEST_F(CliTest, ForcedXmlAsksTheEmulatorForXmlAtOnce) {
  MakeEmulator(dir_.path(), XmlOnlyScript(dir_ / "calls.log"));
  const CliRun run = RunCli(Args({"--format", "listxml"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ListingCalls(ReadFile(dir_ / "calls.log")), "-listxml\n");
  EXPECT_EQ(Ini("beta"), kBeta);
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  struct Row {
    std::vector<std::string> args;
    const char* message;
  };
  const Row rows[] = {
      {{"--listing", dir_ / "x.txt", "--catalogue", dir_ / "catalogue.txt"},
       "--ini-dir"},
      {Args({"--stretch-res", "999x999"}), "256x240, 320x240, 384x288"},
      {Args({"--interlace-res", "320x240"}), "auto, 640x480"},
      {Args({"--tall", "sideways"}), "--tall"},
      // Taking the tool's lines out writes no file to shape, and gives no
      // mode to report; it needs a folder to look in.
      {Args({"--remove", "--no-overwrite"}),
       "--remove cannot be used with --no-overwrite: it writes no game INI "
       "file"},
      {Args({"--remove", "--replace-whole", "--dry-run"}),
       "--remove cannot be used with --replace-whole: it keeps your own "
       "lines"},
      {Args({"--report=csv", "--remove"}),
       "--remove cannot be used with --report: it gives the games no mode"},
      {{"--listing", dir_ / "x.txt", "--catalogue", dir_ / "catalogue.txt",
        "--remove", "--dry-run"},
       "--ini-dir"},
  };
  for (const Row& row : rows) {
    const CliRun run = RunCli(row.args);
    EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(row.args);
    EXPECT_THAT(run.err, HasSubstr(row.message));
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "ini"));
}

// Every file below `folder`, by its path there: its bytes and permission
// bits.
std::map<std::string, std::string> FolderState(const std::string& folder) {
  std::map<std::string, std::string> state;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    const auto perms =
        static_cast<unsigned>(entry.symlink_status().permissions());
    state[name] = (entry.is_directory() ? std::string("folder")
                                        : ReadFile(entry.path().string())) +
                  " mode " + std::to_string(perms);
  }
  return state;
}

// A run, and then --remove, leave the folder as it was: the owner's files
// byte for byte, the tool's own gone. The emulator's own files beside them
// and the files of games not listed are never touched.
TEST_F(CliTest, RemoveTakesBackWhatARunWrote) {
  const std::string ini = dir_ / "ini";
  WriteFile(ini + "/mame.ini", "rompath roms\n");
  WriteFile(ini + "/ui.ini", "skip_warnings 1\n");
  WriteFile(ini + "/delta.ini", kAlpha);  // no game of this listing
  WriteFile(ini + "/beta.ini", "# mine\r\nctrlr pad\r\n");
  fs::permissions(ini + "/beta.ini", fs::perms(0640));
  fs::create_directories(ini + "/presets");
  WriteFile(ini + "/presets/alpha.ini", kAlpha);
  const auto before = FolderState(ini);
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  const auto written = FolderState(ini);
  ASSERT_NE(written, before);

  const CliRun dry = RunCli(Args({"--remove", "--dry-run"}));
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "alpha -> removed\nbeta -> owner's lines kept\ngamma -> removed\n");
  EXPECT_THAT(dry.err,
              HasSubstr("3 games read, 2 files to be removed, 1 to keep lines "
                        "of their own (to be rewritten without the tool's), 0 "
                        "without the tool's lines (left alone), 0 passed over "
                        "in "));
  EXPECT_THAT(dry.err, HasSubstr("; INI files in " + ini + "\n"));
  EXPECT_EQ(FolderState(ini), written);

  // Options that only shape the tool's lines do not matter.
  const CliRun run = RunCli(Args({"--remove", "--d3d", "--tall", "none"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err,
              HasSubstr("3 games read, 2 files removed, 1 kept lines of their "
                        "own (rewritten without the tool's), 0 without the "
                        "tool's lines (left alone), 0 passed over in "));
  EXPECT_THAT(run.err, Not(HasSubstr("keys")));
  EXPECT_EQ(FolderState(ini), before);

  const CliRun again = RunCli(Args({"--remove", "--dry-run"}));
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out,
            "alpha -> no file\nbeta -> none of the tool's lines\n"
            "gamma -> no file\n");
}

// A read-only file is left alone and named; a folder that goes by a game's
// file name ends the run there, as it ends a write, after the files before
// it.
TEST_F(CliTest, RemoveLeavesAReadOnlyFileAndStopsAtAFolder) {
  const std::string ini = dir_ / "ini";
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  fs::permissions(ini + "/alpha.ini", fs::perms(0444));
  const CliRun run = RunCli(Args({"--remove"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("quorvane-ini: " + ini +
                                 "/alpha.ini: read-only; left alone\n"));
  EXPECT_THAT(run.err, HasSubstr("3 games read, 2 files removed, 0 kept lines "
                                 "of their own (rewritten without the "
                                 "tool's), 0 without the tool's lines (left "
                                 "alone), 0 passed over, 1 read-only in "));
  EXPECT_EQ(Ini("alpha"), kAlpha);

  fs::permissions(ini + "/alpha.ini", fs::perms(0644));
  ASSERT_EQ(RunCli(Args({})).exit_code, 0);
  fs::remove(ini + "/beta.ini");
  fs::create_directory(ini + "/beta.ini");
  const CliRun stopped = RunCli(Args({"--remove"}));
  EXPECT_EQ(stopped.exit_code, 1);
  EXPECT_THAT(stopped.err, HasSubstr("failed after 2 games read, 1 files "
                                     "removed"));
  EXPECT_THAT(stopped.err, ::testing::EndsWith("quorvane-ini: " + ini +
                                               "/beta.ini: Is a directory\n"));
  EXPECT_FALSE(fs::exists(ini + "/alpha.ini"));
  EXPECT_EQ(Ini("gamma"), kGamma);
}

TEST_F(CliTest, AMissingCatalogueIsNamed) {
  const CliRun run =
      RunCli({"--mame", dir_ / "mame", "--catalogue", dir_ / "nothing.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr(dir_ / "nothing.txt"));
  EXPECT_THAT(run.err, HasSubstr("File not found"));
}

// A copy of the program in ROOT/bin, as an installation lays it out: the
// catalogue beside it, in ROOT/share/quorvane-tool, in both or in neither.
TEST_F(CliTest, TheCatalogueIsFoundBesideTheProgramOrInTheDataFolder) {
  struct Row {
    const char* beside;  // the catalogue there, or null for none
    const char* shared;
    int exit_code;
    const char* alpha;  // alpha's file, "" when none is written
  };
  // A catalogue of 256x224 alone gives alpha 256x224; one of 320x240 alone
  // gives it 320x240.
  constexpr char kAlpha256[] =
      "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 256x224\r\n";
  const Row rows[] = {
      {"256 224\n", nullptr, 0, kAlpha256},
      {nullptr, "320 240\n", 0, kAlpha},
      {"256 224\n", "320 240\n", 0, kAlpha256},
      {nullptr, nullptr, 1, ""},
  };
  for (const Row& row : rows) {
    TempFolder root;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share/quorvane-tool");
    fs::create_directories(root / "ini");
    const std::string program = root / "bin/quorvane-ini";
    fs::copy_file(CliPath(), program);
    const std::string beside = root / "bin/DaviriRUR.txt";
    const std::string shared = root / "share/quorvane-tool/DaviriRUR.txt";
    if (row.beside) WriteFile(beside, row.beside);
    if (row.shared) WriteFile(shared, row.shared);
    WriteFile(root / "listing.txt", kListing);
    const CliRun run = RunProgram(program, {"--listing", root / "listing.txt",
                                            "--ini-dir", root / "ini"});
    const std::string what =
        std::string(row.beside ? "beside " : "") + (row.shared ? "shared" : "");
    EXPECT_EQ(run.exit_code, row.exit_code) << what << run.err;
    EXPECT_EQ(ReadFile(root / "ini/alpha.ini"), row.alpha) << what;
    if (row.exit_code != 0) {
      EXPECT_THAT(run.err, HasSubstr("File not found")) << what;
      EXPECT_THAT(run.err, HasSubstr(beside)) << what;
      EXPECT_THAT(run.err, HasSubstr(shared)) << what;
    }
  }
}

TEST_F(CliTest, CtrlCStopsInsideAGameBlock) {
  const std::string fifo = dir_ / "listing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> args = {CliPath(),
                                   "--listing",
                                   fifo,
                                   "--ini-dir",
                                   dir_ / "ini",
                                   "--catalogue",
                                   dir_ / "catalogue.txt",
                                   "-q"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ),
            0);
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string head = std::string(kListing) + "game (\n\tname delta\n";
  ASSERT_EQ(write(writer, head.data(), head.size()),
            static_cast<ssize_t>(head.size()));
  // Once the games before it are written, the reader sits in the open
  // block; interrupt it and hand it one more line: it stops before reading
  // it.
  const std::string last_before = dir_.path() + "/ini/gamma.ini";
  for (int i = 0; i < 1000 && !fs::exists(last_before); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(last_before));
  kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string more =
      "\tvideo ( screen raster orientation horizontal x 320 y 240 )\n)\n";
  ASSERT_GT(write(writer, more.data(), more.size()), 0);
  close(writer);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(ReadFile(dir_.path() + "/ini/alpha.ini"), kAlpha);
  EXPECT_FALSE(fs::exists(dir_.path() + "/ini/delta.ini"));
}

// Reads what `terminal` shows, at most until `until`, until `enough` says
// so or the other side is closed by all.
void ReadTerminal(int terminal, std::string& shown,
                  std::chrono::steady_clock::time_point until,
                  const std::function<bool(const std::string&)>& enough) {
  while (!enough(shown) && std::chrono::steady_clock::now() < until) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[1024];
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) return;  // no process holds the other side any more
    shown.append(buffer, static_cast<std::size_t>(n));
  }
}

// The lines a terminal shows for `bytes`: a carriage return goes back to
// the start of the line, where what follows overwrites it; a line clear
// takes away what stands from the cursor on; a line feed ends the line.
std::vector<std::string> ShownLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 3, "\033[K") == 0) {
      line.resize(std::min(line.size(), cursor));
      i += 2;
    } else if (bytes[i] == '\r') {
      cursor = 0;
    } else if (bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
      cursor = 0;
    } else {
      if (cursor < line.size()) {
        line[cursor] = bytes[i];
      } else {
        line += bytes[i];
      }
      ++cursor;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// On a terminal, a second stop ends the program at once while its progress
// line is drawn: "stopped" comes on a line of its own, the progress line
// cleared first.
TEST_F(CliTest, ASecondStopClearsTheProgressLineBeforeSayingStopped) {
  const std::string fifo = dir_ / "listing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string other_side = ptsname(terminal);
  std::vector<std::string> args = {
      CliPath(),     "--listing",           fifo, "--ini-dir", dir_ / "ini",
      "--catalogue", dir_ / "catalogue.txt"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, other_side.c_str(),
                                   O_WRONLY | O_NOCTTY, 0);
  // Both stops reach it, also where this test was started with one of them
  // ignored (as a shell does for a command it runs in the background).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &stops);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  // The games and the start of one more, and then nothing: once the games
  // before it are written, the reader waits inside that block for the rest,
  // where no stop reaches the run.
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string head = std::string(kListing) + "game (\n\tname delta\n";
  ASSERT_EQ(write(writer, head.data(), head.size()),
            static_cast<ssize_t>(head.size()));
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string shown;
  ReadTerminal(terminal, shown, until, [](const std::string& text) {
    return text.find(" games") != std::string::npos;
  });
  EXPECT_THAT(shown, HasSubstr(" games")) << "no progress line";
  const std::string last_before = dir_.path() + "/ini/gamma.ini";
  while (!fs::exists(last_before) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Two signals of different kinds: the second cannot merge into the first.
  kill(pid, SIGTERM);
  kill(pid, SIGINT);
  ReadTerminal(terminal, shown, until,
               [](const std::string&) { return false; });
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(writer);
  close(terminal);
  ASSERT_EQ(ended, pid) << "still running after two stops";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // Whichever way the stop ends the run, "stopped" is a line of its own.
  std::vector<std::string> saying_stopped;
  for (const std::string& line : ShownLines(shown)) {
    if (line.find("stopped") != std::string::npos)
      saying_stopped.push_back(line);
  }
  EXPECT_EQ(saying_stopped, std::vector<std::string>{"quorvane-ini: stopped"})
      << shown;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(CliTest, TheFallbackToXmlIsOneLineInTheToolsOwnWords) {
  MakeEmulator(dir_.path(), XmlOnlyScript(dir_ / "calls.log"));
  const CliRun run = RunCli(Args({}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> mentions;
  for (const std::string& line : Lines(run.err)) {
    EXPECT_NE(line, "Error: unknown option: -listinfo")
        << "the emulator's own line came through";
    if (line.find("unknown option") != std::string::npos)
      mentions.push_back(line);
  }
  ASSERT_EQ(mentions.size(), 1u) << run.err;
  EXPECT_THAT(mentions[0], ::testing::StartsWith("quorvane-ini: "));
  EXPECT_THAT(mentions[0], HasSubstr("\"Error: unknown option: -listinfo\""));
  EXPECT_THAT(mentions[0], HasSubstr("XML listing"));

  const CliRun quiet = RunCli(Args({"--quiet"}));
  ASSERT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CliTest, AFailingEmulatorsLastMessageIsInTheFailure) {
  MakeEmulator(dir_.path(),
               "#!/bin/sh\necho 'loading the driver list' >&2\n"
               "echo \"fatal: cannot read $1 data\" >&2\nexit 3\n");
  const CliRun run = RunCli(Args({"--quiet"}));
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> lines = Lines(run.err);
  for (const std::string& line : lines) {
    EXPECT_THAT(line, Not(::testing::StartsWith("fatal:")));
    EXPECT_THAT(line, Not(::testing::StartsWith("loading")));
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), ::testing::StartsWith("quorvane-ini: "));
  EXPECT_THAT(lines.back(), HasSubstr("exit status 3"));
  EXPECT_THAT(lines.back(), HasSubstr("\"fatal: cannot read -listxml data\""));
}

TEST_F(CliTest, AFailedFlushFailsTheRunNamingTheFolderAndTheCause) {
  const test::ChildResult child =
      test::RunWithFailingCalls(test::FlushCalls(), EIO, [&] {
        const CliRun run = RunCli(Args({}));
        return std::to_string(run.exit_code) + "\n" + run.err;
      });
  if (!child.supported)
    GTEST_SKIP() << "system calls cannot be made to fail here";
  ASSERT_TRUE(child.ended_normally);
  const std::vector<std::string> lines = Lines(child.output);
  ASSERT_GE(lines.size(), 2u) << child.output;
  EXPECT_EQ(lines.front(), "1") << child.output;
  EXPECT_THAT(lines.back(),
              ::testing::StartsWith("quorvane-ini: " + dir_.path() + "/ini: "));
  EXPECT_THAT(lines.back(), HasSubstr(std::strerror(EIO)));
  // The files themselves were written whole.
  EXPECT_EQ(Ini("alpha"), kAlpha);
}

// The saved listing is the tool's own file: a FIFO in its place is never
// opened, and is replaced by the listing the emulator gives again; on a
// file system mounted read-only the listing saved there is used, and a
// listing that cannot be saved is named in the system's own words.
TEST_F(CliTest, TheSavedListingsPlaceIsTheToolsOwnWhateverTakesIt) {
  CacheFolderForPrograms cache(dir_ / "cache");
  const std::string folder = dir_ / "cache/quorvane-tool";
  const std::string log = dir_ / "calls.log";
  const auto emulator = [&](const std::string& build) {
    MakeEmulator(dir_.path(), "#!/bin/sh\n[ \"$1\" = -version ] && { echo " +
                                  build + "; exit 0; }\necho \"$1\" >> '" +
                                  log + "'\n" +
                                  ListingScript(kListing).substr(10));
  };
  const auto run = [&](const std::string& ini) {
    WriteFile(log, "");
    fs::create_directories(dir_ / ini);
    return RunCli(Args({"--keys", "classic", "--ini-dir", dir_ / ini}));
  };
  // The listing asked for (the option list is asked each run).
  const auto asked = [&] {
    return ReadFile(log).find("-listinfo\n") != std::string::npos;
  };
  const auto entry = [&] {
    for (const auto& file : fs::directory_iterator(folder)) {
      return file.path().string();
    }
    return std::string();
  };
  emulator("1.0");
  ASSERT_EQ(run("ini1").exit_code, 0);
  const std::string saved = entry();
  ASSERT_FALSE(saved.empty());

  // A FIFO: a read of it would hang.
  fs::remove(saved);
  ASSERT_EQ(mkfifo(saved.c_str(), 0600), 0);
  CliRun fifo = run("ini2");
  EXPECT_EQ(fifo.exit_code, 0) << fifo.err;
  EXPECT_TRUE(asked());
  EXPECT_THAT(fifo.err, HasSubstr("is not a file of the tool's own; asking "
                                  "the emulator again"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(saved)));
  fifo = run("ini3");
  EXPECT_EQ(fifo.exit_code, 0) << fifo.err;
  EXPECT_FALSE(asked()) << fifo.err;

  // A file system mounted read-only in the folder's place.
  const std::string kept = ReadFile(saved);
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0700") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  WriteFile(saved, kept);
  const bool read_only = mount(nullptr, folder.c_str(), nullptr,
                               MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  CliRun used;
  CliRun changed;
  bool asked_when_used = true;
  bool asked_when_changed = false;
  if (read_only) {
    used = run("ini4");
    asked_when_used = asked();
    emulator("2.0");
    changed = run("ini5");
    asked_when_changed = asked();
  }
  umount2(folder.c_str(), MNT_DETACH);
  ASSERT_TRUE(read_only) << "cannot remount the tmpfs read-only";
  EXPECT_EQ(used.exit_code, 0) << used.err;
  EXPECT_FALSE(asked_when_used) << used.err;
  EXPECT_THAT(used.err, HasSubstr("; saved listing of "));
  EXPECT_EQ(changed.exit_code, 0) << changed.err;
  EXPECT_TRUE(asked_when_changed);
  EXPECT_THAT(changed.err,
              HasSubstr("quorvane-ini: note: the listing was not saved for "
                        "the next run: " +
                        saved + ": " + std::strerror(EROFS)));
  EXPECT_EQ(ReadFile(dir_ / "ini5/alpha.ini"), kAlpha);
}

}  // namespace
}  // namespace qv::test
