// The emulator behind a wrapper script, a shell that starts the real one and
// waits for it, end to end through quorvane-ini: however the tool ends, by
// a stop or killed outright, nothing it started outlives it; what is deaf
// to every request to end goes with the stop's kill, and after a kill
// nothing outlives the tool by more than its next write.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// The processes whose parent is `parent` and that still run (a zombie has
// ended).
std::set<long> LivingChildrenOf(long parent) {
  std::set<long> children;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile("/proc/" + name + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));
    char state = 0;
    long ppid = 0;
    if (fields >> state >> ppid && ppid == parent && state != 'Z' &&
        state != 'X') {
      children.insert(std::stol(name));
    }
  }
  return children;
}

std::vector<long> ProcessNumbers(const std::string& pid_file) {
  std::vector<long> numbers;
  std::istringstream lines(ReadFile(pid_file));
  for (long number; lines >> number;) numbers.push_back(number);
  return numbers;
}

// While it lives, what the programs this process starts leave running is
// handed to this process when they end, instead of to the system's first
// one: what survived them can be seen, and is reaped at the end.
class AdoptOrphans {
 public:
  AdoptOrphans() { ok_ = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~AdoptOrphans() {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    for (const long pid : adopted_) {
      kill(static_cast<pid_t>(pid), SIGKILL);
      waitpid(static_cast<pid_t>(pid), nullptr, 0);
    }
  }
  bool ok() const { return ok_; }
  // Those adopted that still run, among what was not this process's child
  // before; waits up to `limit` for them to end.
  std::set<long> Survivors(const std::set<long>& before,
                           std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::set<long> living;
      for (const long pid : LivingChildrenOf(getpid())) {
        if (before.count(pid) == 0) living.insert(pid);
      }
      adopted_.insert(living.begin(), living.end());
      // Those that ended are reaped as they are seen.
      for (pid_t ended; (ended = waitpid(-1, nullptr, WNOHANG)) > 0;) {
      }
      if (living.empty() || std::chrono::steady_clock::now() >= until) {
        return living;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  bool ok_ = false;
  std::set<long> adopted_;
};

struct Way {
  const char* what;
  std::vector<std::string> options;
  const char* option;  // the emulator's option for its listing
  const char* first_part;
};

struct End {
  const char* what;
  int signal;
  // What the real emulator does once it has given its first part: hang
  // (only a kill of its group ends it), or write a line now and then.
  const char* then;
};

TEST(EmulatorWrapperTest, NothingTheToolStartedOutlivesAStopOrAKill) {
  const Way ways[] = {
      {"the text listing into its file", {}, "-listinfo", kThreeGameListing},
      {"the text listing as it comes",
       {"--dry-run"},
       "-listinfo",
       kThreeGameListing},
      {"the XML listing as it comes",
       {"--format", "listxml"},
       "-listxml",
       "<?xml version=\"1.0\"?>\n<mame build=\"test\">\n"},
  };
  const End ends[] = {
      {"a termination request", SIGTERM, "hang"},
      {"Ctrl-C", SIGINT, "hang"},
      {"a kill outright", SIGKILL, "trickle 20"},
  };
  AdoptOrphans orphans;
  if (!orphans.ok()) GTEST_SKIP() << "cannot adopt orphans here";
  for (const Way& way : ways) {
    for (const End& end : ends) {
      SCOPED_TRACE(std::string(way.what) + ", " + end.what);
      TempFolder root;
      CacheFolderForPrograms cache(root / "cache");
      fs::create_directories(root / "emu/ini");
      WriteFile(root / "catalogue.txt", kFourModeCatalogue);
      WriteFile(root / "first.txt", way.first_part);
      const std::string pids = root / "listing.pid";
      InstallFakeEmulator(root / "emu/real",
                          std::string(way.option) + " ignore\n" + way.option +
                              " pid " + pids + "\n" + way.option + " out " +
                              (root / "first.txt") + "\n" + way.option + " " +
                              end.then + "\n");
      // The wrapper notes itself and the tool for the listing, and waits
      // for the real emulator.
      WriteScript(root / "emu/mame",
                  "#!/bin/sh\nif [ \"$1\" = " + std::string(way.option) +
                      " ]; then\n  echo $PPID > '" + (root / "tool.pid") +
                      "'\n  echo $$ >> '" + pids +
                      "'\nfi\n"
                      "\"$(dirname \"$0\")/real\" \"$@\"\n");
      std::vector<std::string> args = {"--mame",      root / "emu/mame",
                                       "--catalogue", root / "catalogue.txt",
                                       "--keys",      "classic"};
      args.insert(args.end(), way.options.begin(), way.options.end());

      const std::set<long> before = LivingChildrenOf(getpid());
      CliRun run;
      std::thread tool([&] { run = RunCli(args, 60); });
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (ProcessNumbers(pids).size() < 2 &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const std::vector<long> tool_pid = ProcessNumbers(root / "tool.pid");
      const bool started =
          ProcessNumbers(pids).size() == 2 && tool_pid.size() == 1;
      if (started) kill(static_cast<pid_t>(tool_pid[0]), end.signal);
      tool.join();
      ASSERT_TRUE(started) << "the wrapper and the emulator never ran\n"
                           << run.err;
      if (end.signal == SIGKILL) {
        EXPECT_EQ(run.signal, SIGKILL) << run.err;
      } else {
        EXPECT_EQ(run.exit_code, 130) << run.err;
        EXPECT_THAT(run.err, HasSubstr("quorvane-ini: stopped"));
      }
      // A stop ends the wrapper and the emulator before the tool ends; a
      // kill, by their next write.
      EXPECT_EQ(orphans.Survivors(before, std::chrono::seconds(10)),
                std::set<long>{})
          << "left running by the tool";
    }
  }
}

}  // namespace
}  // namespace qv::test
