// Bad input and faults, end to end through quorvane-ini: Stops, and output
// that no one reads any more. Each row runs through BadInputTest
// (bad_input_test.cpp).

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

// --- Stops ---------------------------------------------------------------

// Shell commands that print machines without end.
std::string PrintMachinesForEver() {
  return "i=0\nwhile :; do\n" + PrintMachine("h$i") + "i=$((i+1))\ndone\n";
}

// The emulator sends the tool `signal` in the middle of a listing that
// would never end: the tool stops at its next check and ends the emulator.
std::function<std::string(Scene&)> SignalWhileFilesAreWritten(
    std::string signal) {
  return [signal](Scene& s) {
    s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) + "XML\n" +
                           "for i in 1 2 3 4 5 6 7 8 9; do\n" +
                           PrintMachine("g$i") + "done\nkill -" + signal +
                           " $PPID\n" + PrintMachinesForEver()));
    return "";
  };
}

// The emulator takes no termination request and hangs once it has told the
// tool to stop; it notes its process number first.
std::string HangsAfterStoppingTheTool(const std::string& listing) {
  return "trap '' TERM\necho $$ > \"$(dirname \"$0\")/../emulator.pid\"\n"
         "cat <<'LISTING'\n" +
         listing +
         "LISTING\n"
         "kill -TERM $PPID\nexec sleep 600\n";
}

// True while the process whose number is in `pid_file` runs (a zombie has
// ended).
bool Runs(const std::string& pid_file) {
  std::string pid = ReadFile(pid_file);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
    pid.pop_back();
  }
  if (pid.empty()) return false;
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() &&
         stat[name_end + 2] != 'Z';
}

void ExpectTheEmulatorEnded(Scene& s) {
  EXPECT_FALSE(ReadFile(s.root / "emulator.pid").empty())
      << "the emulator never ran";
  EXPECT_FALSE(Runs(s.root / "emulator.pid"))
      << "the emulator was left running";
}

const Row kStopRows[] = {
    {"CtrlCWhileTheXmlListingStreams",
     [](Scene& s) {
       // Once alpha's file is written, Ctrl-C reaches the tool and the
       // emulator together; the emulator dies of it, and its output ends,
       // before the tool may have taken its own.
       s.FromEmulator(
           XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) + "XML\n" +
                   PrintMachine("alpha") +
                   "i=0\nwhile [ ! -e \"$(dirname \"$0\")/ini/alpha.ini\" ] && "
                   "[ $i -lt 3000 ]; do\n  sleep 0.01; i=$((i+1))\ndone\n"
                   "kill -INT $PPID $$\n"));
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {"alpha"},
     false,
     {"warning", "signal 2"}},
    {"CtrlCBeforeTheXmlListingGivesAGame",
     [](Scene& s) {
       s.FromEmulator(XmlOnly("cat <<'XML'\n" + std::string(kXmlHead) +
                              "XML\nkill -INT $PPID $$\n"));
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {},
     false,
     {"signal 2"}},
    {"CtrlCWhileADryRunReadsTheTextListing",
     [](Scene& s) {
       s.FromEmulator(
           "#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n"
           "cat <<'LISTING'\n" +
           Block("alpha", "x 320 y 240") + "LISTING\nkill -INT $PPID $$\n");
       s.args.push_back("--dry-run");
       s.after = [](Scene& s) {
         EXPECT_FALSE(fs::exists(s.emulator_folder + "/listinfo2.txt"));
       };
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {},
     false,
     {"warning", "signal 2"}},
    {"HangupWhileFilesAreWritten",
     SignalWhileFilesAreWritten("HUP"),
     130,
     {"quorvane-ini: stopped"},
     {},
     true},
    {"QuitWhileFilesAreWritten",
     SignalWhileFilesAreWritten("QUIT"),
     130,
     {"quorvane-ini: stopped"},
     {},
     true},
    {"TerminationWhileFilesAreWritten",
     SignalWhileFilesAreWritten("TERM"),
     130,
     {"quorvane-ini: stopped"},
     {},
     true},
    {"TerminationWhileTheEmulatorHangs",
     [](Scene& s) {
       s.FromEmulator("#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n" +
                      HangsAfterStoppingTheTool(Block("alpha", "x 320 y 240")));
       s.fixture_files.insert(s.root / "emulator.pid");
       s.after = ExpectTheEmulatorEnded;
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {}},
    {"TerminationWhileTheOptionListIsAwaited",
     [](Scene& s) {
       // The option list never comes; the stop does, while the run waits
       // for it at the first game: no file is written with keys the
       // emulator was never heard on, and the question is ended at once.
       s.FromEmulator(
           "#!/bin/sh\nif [ \"$1\" = -showconfig ]; then\n"
           "  echo $$ > \"$(dirname \"$0\")/../options.pid\"\n"
           "  sleep 1; kill -TERM $PPID; exec sleep 600\nfi\n"
           "cat <<'LISTING'\n" +
           Block("alpha", "x 320 y 240") + "LISTING\n");
       s.fixture_files.insert(s.root / "options.pid");
       s.after = [](Scene& s) {
         EXPECT_FALSE(Runs(s.root / "options.pid"))
             << "the option list's child was left running";
       };
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {}},
    {"TwoTerminationsWhileTheOptionListHangs",
     [](Scene& s) {
       // The second request ends the program at once; the child asked for
       // the option list, in a process group of its own, ends with it.
       s.FromEmulator(
           "#!/bin/sh\nhere=\"$(dirname \"$0\")/..\"\n"
           "if [ \"$1\" = -showconfig ]; then\n"
           "  echo $$ > \"$here/options.pid\"; exec sleep 600\nfi\n"
           "i=0\nwhile [ ! -s \"$here/options.pid\" ] && [ $i -lt 3000 ]; do\n"
           "  sleep 0.01; i=$((i+1))\ndone\n"
           "trap '' TERM\nkill -TERM $PPID; sleep 0.2; kill -TERM $PPID\n"
           "exec sleep 600\n");
       s.fixture_files.insert(s.root / "options.pid");
       s.after = [](Scene& s) {
         EXPECT_FALSE(ReadFile(s.root / "options.pid").empty());
         EXPECT_FALSE(Runs(s.root / "options.pid"))
             << "the option list's child was left running";
       };
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {}},
    {"TerminationWhileTheXmlEmulatorHangs",
     [](Scene& s) {
       s.FromEmulator(XmlOnly(HangsAfterStoppingTheTool(
           kXmlHead + std::string("<machine name=\"alpha\"><display "
                                  "type=\"raster\" rotate=\"0\" width=\"320\" "
                                  "height=\"240\"/></machine>\n"))));
       s.fixture_files.insert(s.root / "emulator.pid");
       s.after = ExpectTheEmulatorEnded;
       return "";
     },
     130,
     {"quorvane-ini: stopped"},
     {},
     true},
};

INSTANTIATE_TEST_SUITE_P(Stop, BadInputTest, ::testing::ValuesIn(kStopRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.name;
                         });

// Standard output, or standard error too, is a pipe that no one reads any
// more: the tool does not die of SIGPIPE but fails with exit code 1, saying
// why where it still can. A dry run, whose lines are all it gives, ends
// there, and ends its emulator, also one that lists games without end and
// takes neither SIGPIPE nor a termination request.
TEST(BadInputOutputTest, AClosedPipeFailsTheRunAndEndsTheEmulator) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool endless_emulator;  // else a listing of two games
    bool stderr_too;
    const char* says;  // on standard error, when it is not closed
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"dry run",
       {"--dry-run"},
       true,
       false,
       "quorvane-ini: standard output: Broken pipe",
       {}},
      {"report",
       {"--report"},
       false,
       false,
       "quorvane-ini: standard output: Broken pipe",
       {"alpha", "beta"}},
      {"csv report, quiet",
       {"--report=csv", "-q"},
       false,
       false,
       "quorvane-ini: standard output: Broken pipe",
       {"alpha", "beta"}},
      {"summary", {}, false, true, "", {"alpha", "beta"}},
      {"version",
       {"--version"},
       false,
       false,
       "quorvane-ini: standard output: Broken pipe",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    const std::string pid_file = s.root / "emulator.pid";
    if (c.endless_emulator) {
      s.FromEmulator(
          "#!/bin/sh\n[ \"$1\" = -showconfig ] && exit 6\n"
          "trap '' PIPE TERM\necho $$ > '" +
          pid_file +
          "'\n"
          "i=0\nwhile :; do\n"
          "  printf 'game (\\n\\tname g%d\\n\\tvideo ( screen raster "
          "orientation horizontal x 320 y 240 )\\n)\\n' $i\n"
          "  i=$((i+1))\ndone\n");
    } else {
      s.FromListing(TwoGames());
    }
    s.args.insert(s.args.end(), c.options.begin(), c.options.end());
    s.place.closed_pipe_for_stdout = true;
    s.place.closed_pipe_for_stderr = c.stderr_too;
    const CliRun run = RunCli(s.args, 60, s.place);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exit_code, 1) << run.err;
    if (!c.stderr_too) {
      EXPECT_THAT(run.err, HasSubstr(c.says));
    }
    EXPECT_THAT(run.err, Not(HasSubstr("stopped")));
    for (const std::string& game : c.written) {
      EXPECT_TRUE(IsWholeIni(game, ReadFile(s.ini + "/" + game + ".ini")))
          << game;
    }
    if (c.endless_emulator) {
      EXPECT_FALSE(ReadFile(pid_file).empty()) << "the emulator never ran";
      EXPECT_FALSE(Runs(pid_file)) << "the emulator was left running";
      if (const std::string pid = ReadFile(pid_file); !pid.empty()) {
        kill(std::stoi(pid), SIGKILL);
      }
    }
  }
}

// The emulator must be reachable by Ctrl-C and termination requests, even
// though the tool itself takes those signals in a thread of its own.
TEST(BadInputEmulatorTest, EmulatorStartsWithNoSignalBlocked) {
  Scene scene;
  scene.FromEmulator(
      // exec: the shell itself blocks signals for a moment while it waits
      // for a child, so the mask is read by the process it becomes.
      "#!/bin/sh\nexec sed -n 's/^SigBlk:[[:space:]]*/blocked /p' "
      "/proc/self/status\n");
  const CliRun run = RunCli(scene.args, 60);
  // It lists no game, which fails the run: its listing is kept all the same.
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_EQ(ReadFile(scene.emulator_folder + "/listinfo2.txt"),
            "blocked 0000000000000000\n");
}

// A write to a closed pipe must end the emulator as it would on its own,
// though the tool itself ignores SIGPIPE.
TEST(BadInputEmulatorTest, EmulatorStartsWithSigpipeAtItsDefault) {
  Scene scene;
  scene.FromEmulator(
      "#!/bin/sh\nexec sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status\n");
  const CliRun run = RunCli(scene.args, 60);
  EXPECT_EQ(run.exit_code, 1) << run.err;
  const std::string ignored =
      ReadFile(scene.emulator_folder + "/listinfo2.txt");
  ASSERT_FALSE(ignored.empty());
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
      << "ignored: " << ignored;
}

}  // namespace
}  // namespace qv::test
