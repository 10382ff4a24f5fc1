// Bad input and faults, end to end through quorvane-ini: Runs that meet a
// read-only or full disk, a vanishing ini folder, names in the way and an
// emulator that misbehaves while the files are written. Each row runs through
// BadInputTest (bad_input_test.cpp).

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

// --- The run -------------------------------------------------------------

// Writes the listing into the FIFO `path` in two parts: the first 50 games,
// then, once their files are there, the ini folder is removed and the rest
// follows.
void FeedThenRemoveIni(const std::string& path, const std::string& ini) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int fd = -1;
  while (fd < 0 && Clock::now() < deadline) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, 0);  // blocking writes from here on
  // Should the tool be gone, a write fails instead of ending the test.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  auto write_games = [fd](int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "g%03d", i);
      text += Block(name, "x 320 y 240");
    }
    for (std::string_view rest = text; !rest.empty();) {
      const ssize_t n = write(fd, rest.data(), rest.size());
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  };
  write_games(0, 50);
  while (!fs::exists(ini + "/g049.ini") && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::error_code ignored;
  fs::remove_all(ini, ignored);
  write_games(50, 100);
  close(fd);
}

// An emulator that gives TwoGames() as its text listing and answers the
// question for its option list with the shell commands `answer`.
std::string AnswersOptionListWith(const std::string& answer) {
  return "#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n" + answer +
         "\nfi\ncat <<'EOF'\n" + TwoGames() + "EOF\n";
}

// The option list went wrong: the games get the classic keys, and the
// fixture's child for the option list is gone.
std::string OptionListGoneWrong(Scene& s, const std::string& answer) {
  const std::string pid_file = s.root / "option-list.pid";
  s.FromEmulator(
      AnswersOptionListWith("echo $$ > '" + pid_file + "'\n" + answer));
  s.fixture_files.insert(pid_file);
  s.after = [pid_file](Scene& s) {
    EXPECT_EQ(ReadFile(s.ini + "/alpha.ini"),
              "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
    const std::string pid = ReadFile(pid_file);
    ASSERT_FALSE(pid.empty()) << "the option list was never asked for";
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << "the option list's child is left";
  };
  return "";
}

// Games g000 to g(n-1) as the emulator's XML listing gives them.
std::string NumberedXml(int n) {
  std::string text = "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n";
  char line[160];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line,
                  "<machine name=\"g%03d\"><display type=\"raster\" "
                  "rotate=\"0\" width=\"320\" height=\"240\"/></machine>\n",
                  i);
    text += line;
  }
  return text;
}

std::vector<std::string> Numbered(int from, int to) {
  std::vector<std::string> names;
  char name[16];
  for (int i = from; i < to; ++i) {
    std::snprintf(name, sizeof name, "g%03d", i);
    names.push_back(name);
  }
  return names;
}

const Row kRunRows[] = {
    {"FilesThatAllChangeUnderALowLimitOnOpenFiles",
     [](Scene& s) {
       // Each replaced file waits to be freed off the writing path (the
       // old files are on the disk, so that freeing them takes the disk's
       // time); the tool may have at most 80 files open at once.
       std::string listing;
       for (const std::string& name : Numbered(0, 300)) {
         listing += Block(name, "x 320 y 240");
         s.Existing(name, "## " + name +
                              " ##\r\n\r\nhwstretch 1\r\n"
                              "resolution 640x480\r\n");
       }
       const int folder = open(s.ini.c_str(), O_RDONLY | O_DIRECTORY);
       if (folder < 0 || syncfs(folder) != 0)
         return "cannot flush the ini folder";
       close(folder);
       s.FromListing(listing);
       s.place.open_files_limit = 80;
       return "";
     },
     0,
     {"300 games read, 300 files written"},
     Numbered(0, 300)},
    {"WriteFailsWhileTheReaderIsAhead",
     [](Scene& s) {
       // The emulator gives all 200 games at once and then goes on running:
       // the reader is far ahead when the folder in g050's place stops the
       // writer. The run must end there without waiting for the emulator.
       const std::string pid_file = s.root / "emulator.pid";
       // Its pid is written before its first game, so it is there however
       // soon the emulator is ended.
       s.FromEmulator(
           "#!/bin/sh\n[ \"$1\" = -listxml ] || exit 6\n"
           "echo $$ > '" +
           pid_file +
           "'\n"
           "cat <<'EOF'\n" +
           NumberedXml(200) +
           "EOF\n"
           "exec sleep 300\n");
       s.fixture_files.insert(pid_file);
       if (!s.ExistingEntry("g050", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       s.after = [pid_file](Scene&) {
         const std::string pid = ReadFile(pid_file);
         ASSERT_FALSE(pid.empty());
         EXPECT_NE(kill(std::stoi(pid), 0), 0)
             << "the emulator is left running";
       };
       return "";
     },
     1,
     {"quorvane-ini: {ini}/g050.ini: Is a directory",
      "51 games read, 50 files written"},
     Numbered(0, 50)},
    {"OptionListHangs",
     [](Scene& s) {
       return OptionListGoneWrong(s, "echo 'switchres 0'\nexec sleep 60");
     },
     0,
     {"note: The emulator {mame} gave no option list within 5 s",
      "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListEndless",
     [](Scene& s) { return OptionListGoneWrong(s, "exec yes 'switchres 0'"); },
     0,
     {"note: The emulator {mame} printed more than 1 MB", "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListBinary",
     [](Scene& s) {
       return OptionListGoneWrong(
           s, "printf 'switchres 0\\n\\000\\001\\377\\n'\nexit 0");
     },
     0,
     {"note: The emulator {mame} printed something other than text",
      "; classic keys;"},
     {"alpha", "beta"}},
    {"OptionListWithAnError",
     [](Scene& s) {
       return OptionListGoneWrong(s, "echo 'switchres 0'\nexit 3");
     },
     0,
     {"note: The emulator {mame} gave no option list: -showconfig ended with "
      "exit status 3; the classic keys are written.",
      "; classic keys;"},
     {"alpha", "beta"}},
    {"IniFolderReadOnly",
     [](Scene& s) -> std::string {
       if (!MountTmpfs(s.ini, "size=1m")) {
         return "cannot mount a tmpfs here to make a read-only folder";
       }
       s.mounts.push_back(s.ini);
       s.Existing("beta", "kept\r\n");
       if (!RemountReadOnly(s.ini)) return "cannot remount the tmpfs read-only";
       s.FromListing(TwoGames());
       return "";
     },
     1,
     {"quorvane-ini: {ini}/alpha.ini: Read-only file system"},
     {}},
    {"RemoveOnAReadOnlyFileSystem",
     [](Scene& s) -> std::string {
       // Files the tool may not write are read-only to it: left alone and
       // named, and the run goes on.
       if (!MountTmpfs(s.ini, "size=1m")) {
         return "cannot mount a tmpfs here to make a read-only folder";
       }
       s.mounts.push_back(s.ini);
       s.Existing("alpha",
                  "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
       s.Existing("beta",
                  "## beta ##\r\n\r\nhwstretch 0\r\nresolution 1x1\r\n"
                  "mine\r\n");
       if (!RemountReadOnly(s.ini)) return "cannot remount the tmpfs read-only";
       s.FromListing(TwoGames());
       s.args.push_back("--remove");
       return "";
     },
     0,
     {"quorvane-ini: {ini}/alpha.ini: read-only; left alone",
      "quorvane-ini: {ini}/beta.ini: read-only; left alone",
      "0 files removed, 0 kept lines of their own", "2 read-only"},
     {}},
    {"RemoveFromAFolderThatKeepsItsFiles",
     [](Scene& s) -> std::string {
       // The files may be written but not removed: the first removal ends
       // the run, and every file stays as it was.
       s.Existing("alpha",
                  "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
       s.Existing("beta",
                  "## beta ##\r\n\r\nhwstretch 0\r\nresolution 1x1\r\n"
                  "mine\r\n");
       fs::permissions(s.ini, fs::perms(0555));
       s.after = [](Scene& s) { fs::permissions(s.ini, fs::perms(0755)); };
       if (access(s.ini.c_str(), W_OK) == 0) {
         fs::permissions(s.ini, fs::perms(0755));
         return "this user may write in any folder";
       }
       s.FromListing(TwoGames());
       s.args.push_back("--remove");
       return "";
     },
     1,
     {"failed after 1 games read, 0 files removed",
      "quorvane-ini: {ini}/alpha.ini: File access denied"},
     {}},
    {"ReadOnlyGameIniWithOverwrite",
     [](Scene& s) {
       // The owner's "leave this one alone": beta's read-only file is kept
       // and named, and the run goes on.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       s.Existing("beta", "read-only\r\n");
       chmod((s.ini + "/beta.ini").c_str(), 0444);
       return "";
     },
     0,
     {"quorvane-ini: {ini}/beta.ini: read-only; left alone",
      "3 games read, 2 files written", ", 1 read-only in "},
     {"alpha", "gamma"}},
    {"GameIniIsALinkToAFileElsewhere",
     [](Scene& s) {
       // The link is replaced by the game's file; what it pointed to stays.
       s.FromListing(TwoGames());
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       fs::create_symlink(s.root / "elsewhere.txt", s.ini + "/alpha.ini");
       s.existing["alpha"] = "precious\n";
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.ini + "/alpha.ini"));
       };
       return "";
     },
     0,
     {"2 files written"},
     {"alpha", "beta"}},
    {"GameIniIsALinkToAReadOnlyFile",
     [](Scene& s) {
       // Neither read nor written through: the link is replaced.
       s.FromListing(TwoGames());
       WriteFile(s.root / "elsewhere.txt", "precious\n");
       chmod((s.root / "elsewhere.txt").c_str(), 0444);
       fs::create_symlink(s.root / "elsewhere.txt", s.ini + "/alpha.ini");
       s.existing["alpha"] = "[link]";
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "elsewhere.txt"), "precious\n");
         EXPECT_FALSE(fs::is_symlink(s.ini + "/alpha.ini"));
       };
       return "";
     },
     0,
     {"2 files written"},
     {"alpha", "beta"}},
    {"GameIniIsALinkToAFolder",
     [](Scene& s) {
       s.FromListing(TwoGames());
       fs::create_directory(s.root / "folder");
       fs::create_symlink(s.root / "folder", s.ini + "/alpha.ini");
       s.existing["alpha"] = "[link]";
       s.after = [](Scene& s) {
         EXPECT_TRUE(fs::is_directory(s.root / "folder"));
         EXPECT_TRUE(fs::is_empty(s.root / "folder"));
         EXPECT_TRUE(
             fs::is_regular_file(fs::symlink_status(s.ini + "/alpha.ini")));
       };
       return "";
     },
     0,
     {"2 files written"},
     {"alpha", "beta"}},
    {"OwnersLinesKeptAndARerunWritesNothing",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha", "ctrlr mypad\r\nresolution 640x480\r\n");
       s.after = [](Scene& s) {
         const std::string alpha = s.ini + "/alpha.ini";
         EXPECT_EQ(ReadFile(alpha),
                   "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n"
                   "ctrlr mypad\r\n");
         // A file left as it is keeps its inode; a rename would bring a new
         // one.
         struct stat before {};
         ASSERT_EQ(stat(alpha.c_str(), &before), 0);
         const CliRun again = RunCli(s.args, 120, s.place);
         EXPECT_EQ(again.exit_code, 0) << again.err;
         EXPECT_THAT(again.err,
                     HasSubstr("0 files written, 0 left alone, 0 passed over, "
                               "2 up to date, 1 with lines of their own kept"));
         struct stat after {};
         ASSERT_EQ(stat(alpha.c_str(), &after), 0);
         EXPECT_EQ(after.st_ino, before.st_ino);
       };
       return "";
     },
     0,
     {"2 files written", "1 with lines of their own kept"},
     {"alpha", "beta"}},
    {"GameIniTooLargeToUpdate",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha", "# " + std::string(400 * 1024, 'x') + "\r\n");
       return "";
     },
     0,
     {"quorvane-ini: {ini}/alpha.ini: larger than", "; left alone",
      "1 files written", "1 too large to update"},
     {"beta"}},
    {"ReadOnlyGameIniAlreadyUpToDate",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.Existing("alpha",
                  "## alpha ##\r\n\r\nhwstretch 0\r\nresolution 320x240\r\n");
       chmod((s.ini + "/alpha.ini").c_str(), 0444);
       return "";
     },
     0,
     {"1 files written", "0 up to date", "1 read-only"},
     {"beta"}},
    {"EntriesThatAreNotFilesLeftAloneWithoutOverwrite",
     [](Scene& s) -> std::string {
       // Without overwrite nothing of that name is touched or opened: not a
       // folder, not a FIFO (which would block), not a link leading nowhere.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288") +
                     Block("delta", "x 320 y 240"));
       s.args.push_back("--no-overwrite");
       if (!s.ExistingEntry("alpha", fs::file_type::directory) ||
           !s.ExistingEntry("beta", fs::file_type::fifo) ||
           !s.ExistingEntry("gamma", fs::file_type::symlink,
                            s.root / "nowhere")) {
         return "cannot make a folder, a FIFO and a link here";
       }
       return "";
     },
     0,
     {"4 games read, 1 files written, 3 left alone"},
     {"delta"}},
    {"FolderNamedLikeAGameWithOverwrite",
     [](Scene& s) -> std::string {
       // A folder is reported as what it is, and stops the run: the disk
       // never replaces it.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       if (!s.ExistingEntry("beta", fs::file_type::directory)) {
         return "cannot make a folder here";
       }
       return "";
     },
     1,
     {"quorvane-ini: {ini}/beta.ini: Is a directory"},
     {"alpha"}},
    {"FifoNamedLikeAGameWithOverwrite",
     [](Scene& s) -> std::string {
       // Never opened, so never waited on.
       s.FromListing(TwoGames() + Block("gamma", "x 384 y 288"));
       if (!s.ExistingEntry("beta", fs::file_type::fifo)) {
         return "cannot make a FIFO here";
       }
       return "";
     },
     1,
     {"quorvane-ini: {ini}/beta.ini: Not a regular file"},
     {"alpha"}},
    {"ReplacedFileKeepsItsModeOwnerAndGroup",
     [](Scene& s) -> std::string {
       if (geteuid() != 0) return "only root may hand a file to another user";
       s.FromListing(TwoGames());
       s.Existing("alpha", "someone else's\r\n");
       s.Existing("beta", "group-writable\r\n");
       const std::string alpha = s.ini + "/alpha.ini";
       const std::string beta = s.ini + "/beta.ini";
       if (chown(alpha.c_str(), 4321, 4322) != 0 ||
           chmod(alpha.c_str(), 0600) != 0 || chmod(beta.c_str(), 0664) != 0) {
         return "cannot set the owner and mode of a file here";
       }
       s.after = [](Scene& s) {
         struct Expected {
           const char* game;
           mode_t mode;
           uid_t owner;
           gid_t group;
         };
         const Expected rows[] = {{"alpha", 0600, 4321, 4322},
                                  {"beta", 0664, getuid(), getgid()}};
         for (const Expected& e : rows) {
           struct stat st {};
           ASSERT_EQ(lstat((s.ini + "/" + e.game + ".ini").c_str(), &st), 0);
           EXPECT_EQ(st.st_mode & 07777, e.mode) << e.game;
           EXPECT_EQ(st.st_uid, e.owner) << e.game;
           EXPECT_EQ(st.st_gid, e.group) << e.game;
         }
       };
       return "";
     },
     0,
     {"2 files written"},
     {"alpha", "beta"}},
    {"ExistingFilesLeftAloneWithoutOverwrite",
     [](Scene& s) {
       s.FromListing(TwoGames());
       s.args.push_back("--no-overwrite");
       s.Existing("alpha", "mine\r\n");
       return "";
     },
     0,
     {"1 left alone"},
     {"beta"}},
    {"IniFolderRemovedDuringTheRun",
     [](Scene& s) -> std::string {
       s.FromListing("");
       fs::remove(s.listing);
       if (mkfifo(s.listing.c_str(), 0600) != 0) return "cannot make a FIFO";
       s.during = std::thread(FeedThenRemoveIni, s.listing, s.ini);
       s.after = [](Scene& s) {
         EXPECT_FALSE(fs::exists(s.ini)) << "the tool made the ini folder anew";
       };
       return "";
     },
     1,
     {"quorvane-ini: {ini}/g050.ini: File not found", "50 files written"},
     {}},
    {"DiskFull",
     [](Scene& s) -> std::string {
       // Room for a few files only (a tmpfs counts whole pages).
       if (!MountTmpfs(s.ini, "size=16k")) {
         return "cannot mount a small tmpfs here to fill";
       }
       s.mounts.push_back(s.ini);
       s.Existing("g199", "kept\r\n");
       std::string text;
       for (int i = 0; i < 200; ++i) {
         text += Block("g" + std::to_string(100 + i), "x 320 y 240");
       }
       s.FromListing(text);
       return "";
     },
     1,
     {"quorvane-ini: {ini}/g1", ".ini: No space left on device"},
     {"g100"},
     true},
    {"EmulatorKilledInTheMiddleOfItsOutput",
     [](Scene& s) {
       s.FromEmulator(
           "#!/bin/sh\nprintf 'game (\\n\\tname alpha\\n"
           "\\tvideo ( x 320 y 240 )\\n)\\ngame (\\n\\tname beta\\n'\n"
           "kill -9 $$\n");
       return "";
     },
     0,
     {"warning: The emulator {mame} ended with killed by signal 9"},
     {"alpha"}},
    {"EmulatorNotExecutable",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\necho 'game ('\n");
       chmod(s.mame.c_str(), 0644);
       return "";
     },
     1,
     {"quorvane-ini: {mame}: is a file that cannot be run"},
     {}},
    {"EmulatorFailsWithErrorOutput",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\necho \"unknown option $1\" >&2\nexit 3\n");
       s.Existing("alpha", "kept\r\n");
       return "";
     },
     1,
     {"unknown option -listinfo", "quorvane-ini: The emulator {mame}",
      "exit status 3"},
     {}},
    {"StopWhileTheEmulatorRuns",
     [](Scene& s) {
       // Ctrl-C reaches the emulator and the tool together; here the
       // emulator passes it on and ends without a listing. The tool stops,
       // and does not start the emulator a second time.
       s.FromEmulator(
           "#!/bin/sh\ncase $1 in -showconfig|-version) exit 6;; esac\n"
           "echo \"$1\" >> \"$(dirname \"$0\")/../starts\"\n"
           "kill -INT $PPID\nsleep 1\nexit 1\n");
       s.fixture_files.insert(s.root / "starts");
       s.after = [](Scene& s) {
         EXPECT_EQ(ReadFile(s.root / "starts"), "-listinfo\n");
       };
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Run, BadInputTest, ::testing::ValuesIn(kRunRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qv::test
