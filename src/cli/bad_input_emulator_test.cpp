// Bad input and faults, end to end through quorvane-ini: The emulator and its
// folder: links, missing programs, emulators that refuse or break off. Each
// row runs through BadInputTest (bad_input_test.cpp).

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bad_input_test.h"
#include "cli_runner.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::string_literals;

// --- The emulator and its folder ------------------------------------------

// A fixture emulator that prints `listing`.
std::string Printing(const std::string& listing) {
  return "#!/bin/sh\ncat <<'LISTING'\n" + listing + "LISTING\n";
}

const Row kEmulatorFolderRows[] = {
    {"ListingFileIsALinkToAFileElsewhere",
     [](Scene& s) {
       // The link is replaced by the listing; what it pointed to stays.
       s.FromEmulator(Printing(TwoGames()));
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       fs::create_symlink(s.root / "elsewhere.txt",
                          s.emulator_folder + "/listinfo2.txt");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.emulator_folder + "/listinfo2.txt"));
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"), TwoGames());
       };
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"ListingFileIsAFifo",
     [](Scene& s) -> std::string {
       // Nobody reads the FIFO: opening it to write would wait for ever.
       s.FromEmulator(Printing(TwoGames()));
       if (mkfifo((s.emulator_folder + "/listinfo2.txt").c_str(), 0600) != 0) {
         return "cannot make a FIFO";
       }
       s.after = [](Scene& s) {
         // Read only once it is a file: opening the FIFO would wait too.
         const std::string listing = s.emulator_folder + "/listinfo2.txt";
         ASSERT_TRUE(fs::is_regular_file(listing));
         EXPECT_EQ(ReadFile(listing), TwoGames());
       };
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"DryRunLeavesTheEmulatorFolderAlone",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       s.args.push_back("--dry-run");
       WriteFile(s.emulator_folder + "/listinfo.txt", "old\n");
       WriteFile(s.emulator_folder + "/listinfo2.txt", "previous\n");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo.txt"), "old\n");
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"),
                   "previous\n");
       };
       return "";
     },
     0,
     {"2 games read"},
     {}},
    {"DryRunForeseesAReadOnlyFile",
     [](Scene& s) {
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.args.push_back("--dry-run");
       s.Existing("beta", "read-only\r\n");
       chmod((s.ini + "/beta.ini").c_str(), 0444);
       return "";
     },
     0,
     {"quorvane-ini: {ini}/beta.ini: read-only; left alone", "1 read-only"},
     {}},
    {"DryRunForeseesAFolderInAFilesPlace",
     [](Scene& s) -> std::string {
       // The run would fail there, and so does the dry run, with the same
       // message and exit code.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.args.push_back("--dry-run");
       if (!s.ExistingEntry("beta", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       return "";
     },
     1,
     {"quorvane-ini: {ini}/beta.ini: Is a directory"},
     {}},
    {"DryRunToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--dry-run");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1,
     {"quorvane-ini: standard output: No space left on device"},
     {}},
    {"ReportToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--report");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1,
     {"quorvane-ini: standard output: No space left on device"},
     {"alpha", "beta"}},
    {"QuietCsvReportToAFullStandardOutput",
     [](Scene& s) -> std::string {
       if (!fs::exists("/dev/full")) return "no /dev/full here";
       s.FromListing(TwoGames());
       s.args.push_back("--report=csv");
       s.args.push_back("-q");
       s.place.stdout_path = "/dev/full";
       return "";
     },
     1,
     {"quorvane-ini: standard output: No space left on device"},
     {"alpha", "beta"}},
    {"RefusedTextListingKeepsTheListingFile",
     [](Scene& s) {
       // Its refusal of -listinfo is no listing: the file from an earlier
       // run stays as it was.
       s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) +
                              "XML\n" + PrintMachine("alpha") +
                              "echo '</mame>'\n"));
       WriteFile(s.emulator_folder + "/listinfo2.txt", TwoGames());
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.emulator_folder + "/listinfo2.txt"), TwoGames());
       };
       return "";
     },
     0,
     {"1 games read"},
     {"alpha"}},
    {"OptionListAnsweredWhileAChildHoldsItsOutput",
     [](Scene& s) {
       // The emulator answers and exits at once, leaving a child of its own
       // that holds the output open: its exit decides.
       s.FromEmulator(
           "#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n"
           "  echo 'switchres 0'; (sleep 30) & exit 0\nfi\n"
           "cat <<'LISTING'\n" +
           TwoGames() + "LISTING\n");
       return "";
     },
     0,
     {"2 games read", "current keys"},
     {"alpha", "beta"},
     false,
     {"option list"}},
    {"IniFolderGivenDoesNotExist",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.args = {"--listing",     s.listing,     "--ini-dir",
                 s.root / "nope", "--catalogue", s.catalogue};
       return "";
     },
     1,
     {"quorvane-ini: {root}/nope: the ini folder given with --ini-dir does not "
      "exist"},
     {},
     false,
     {"mame\\ini"}},
    {"EmulatorWithoutAnIniFolder",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       fs::remove(s.ini);
       return "";
     },
     1,
     {"quorvane-ini: {ini}: the folder where the emulator reads game INI "
      "files does not exist",
      "make it, or name another folder with --ini-dir DIR"},
     {},
     false,
     {"mame\\ini"}},
    {"EmulatorNamedInTheCurrentFolder",
     [](Scene& s) {
       // A path in the current folder, whose ini folder is the one beside
       // it.
       s.FromEmulator(Printing(TwoGames()));
       s.args[1] = "./mame";
       s.place.folder = s.emulator_folder;
       return "";
     },
     0,
     {"2 games read"},
     {"alpha", "beta"}},
    {"EmulatorNamedAloneIsLookedUpOnThePath",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       s.args[1] = "mame";
       s.place.environment = {"PATH=/nowhere:" + s.emulator_folder +
                              ":/usr/bin:/bin"};
       return "";
     },
     0,
     {"2 games read", "; INI files in {ini}"},
     {"alpha", "beta"}},
    {"EmulatorNamedAloneIsNotTakenFromTheCurrentFolder",
     [](Scene& s) {
       // As a shell: the current folder counts only when the PATH names it.
       s.FromEmulator(Printing(TwoGames()));
       s.args[1] = "mame";
       s.place.folder = s.emulator_folder;
       s.place.environment = {"PATH=/usr/bin:/bin"};
       return "";
     },
     1,
     {"quorvane-ini: mame: not found in /usr/bin, /bin (Error: Can't find "
      "Mame executable.)"},
     {}},
    {"NoEmulatorNamedRunsTheOneOnThePath",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       s.args = {"--catalogue", s.catalogue};
       s.place.environment = {"PATH=" + s.emulator_folder + ":/usr/bin:/bin"};
       return "";
     },
     0,
     {"2 games read", "; INI files in {ini}"},
     {"alpha", "beta"}},
    {"NoEmulatorNamedAndNoneOnThePath",
     [](Scene& s) {
       s.FromEmulator(Printing(TwoGames()));
       s.args = {"--catalogue", s.catalogue};
       s.place.environment = {"PATH=/usr/bin:/bin"};
       return "";
     },
     1,
     {"quorvane-ini: mame: not found in /usr/bin, /bin",
      "install it (on Debian: sudo apt-get install mame) or name it with "
      "--mame PATH"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(EmulatorFolder, BadInputTest,
                         ::testing::ValuesIn(kEmulatorFolderRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv::test
