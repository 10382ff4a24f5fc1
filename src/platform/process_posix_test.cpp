#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "cli_runner.h"
#include "platform/process.h"
#include "test_support.h"

namespace qv {
namespace {

using ::testing::EndsWith;

// Runs `script` as the emulator, either way the run starts one: its output
// into a file, or read as it comes. Returns the output and how it ended.
struct Ran {
  std::string output;
  ProcessOutcome outcome;
};

Ran RunScript(const test::TempDir& dir, const std::string& script,
              bool streamed) {
  const std::string program = dir.Join("emulator");
  test::WriteFileBytes(program, script);
  chmod(program.c_str(), 0755);
  std::unique_ptr<ProcessRunner> runner = MakeRealProcessRunner();
  Ran ran;
  if (!streamed) {
    std::unique_ptr<ByteSource> written;
    ran.outcome = runner->RunToFile(program, {"-listinfo"}, dir.Join("out.txt"),
                                    &written);
    ran.output = test::ReadFileBytes(dir.Join("out.txt"));
    return ran;
  }
  std::unique_ptr<RunningProcess> child =
      runner->Start(program, {"-listxml"}, &ran.outcome);
  if (!child) return ran;
  char buffer[4096];
  std::string error;
  for (std::ptrdiff_t n;
       (n = child->Output().Read(buffer, sizeof buffer, &error)) > 0;) {
    ran.output.append(buffer, static_cast<std::size_t>(n));
  }
  ran.outcome = child->Wait();
  return ran;
}

// Our own standard error, sent to a file while the object lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(const std::string& path)
      : path_(path), saved_(dup(STDERR_FILENO)) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStderr() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    return test::ReadFileBytes(path_);
  }

 private:
  std::string path_;
  int saved_;
};

class PosixProcessTest : public ::testing::TestWithParam<bool> {
 protected:
  test::TempDir dir_;
};

TEST_P(PosixProcessTest, KeepsTheEndOfTheChildsErrorsInsteadOfPassingThemOn) {
  CapturedStderr ours(dir_.Join("our-stderr.txt"));
  // 200 kB of messages, more than a pipe holds, before and after the output.
  const Ran ran = RunScript(
      dir_,
      "#!/bin/sh\n"
      "yes 'warning: the same words over and over again' | head -n 5000 >&2\n"
      "echo listing\n"
      "seq 0 499 | sed 's/^/note /' >&2\n"
      "echo 'fatal: last words' >&2\n"
      "exit 3\n",
      GetParam());
  EXPECT_EQ(ours.Restore(), "");
  EXPECT_EQ(ran.output, "listing\n");
  EXPECT_EQ(ran.outcome.kind, ProcessOutcome::Kind::kExited);
  EXPECT_EQ(ran.outcome.code, 3);
  EXPECT_EQ(ran.outcome.messages.size(), kChildMessagesKept);
  EXPECT_THAT(ran.outcome.messages, EndsWith("note 499\nfatal: last words\n"));
  EXPECT_EQ(LastMessage(ran.outcome.messages), "fatal: last words");
}

TEST_P(PosixProcessTest, AChildThatSaysNothingLeavesNoMessages) {
  const Ran ran = RunScript(dir_, "#!/bin/sh\necho listing\n", GetParam());
  EXPECT_TRUE(ran.outcome.Succeeded());
  EXPECT_EQ(ran.output, "listing\n");
  EXPECT_EQ(ran.outcome.messages, "");
}

TEST_P(PosixProcessTest,
       AProgramLeavingItsErrorsToABackgroundChildIsNotWaitedFor) {
  // The background child keeps the error pipe open long after the program
  // ends; the wait ends with the program.
  const std::string pid_file = dir_.Join("background.pid");
  const Ran ran = RunScript(dir_,
                            "#!/bin/sh\n"
                            "sleep 3600 >/dev/null </dev/null &\n"
                            "echo $! > '" +
                                pid_file +
                                "'\n"
                                "echo 'started a helper' >&2\n"
                                "echo listing\n",
                            GetParam());
  const std::string background = test::ReadFileBytes(pid_file);
  if (!background.empty()) kill(std::stoi(background), SIGKILL);
  EXPECT_TRUE(ran.outcome.Succeeded()) << ran.outcome.Describe();
  EXPECT_EQ(ran.output, "listing\n");
  EXPECT_EQ(LastMessage(ran.outcome.messages), "started a helper");
}

// The child is a wrapper: a shell that starts a program of its own, deaf to
// termination requests, and waits for it. A stop of the runner, gently or
// at once, and a kill of the child end that program too, whichever way the
// child's output is taken.
TEST_P(PosixProcessTest, AStopOrAKillEndsWhatTheChildStarted) {
  const std::string pid_file = dir_.Join("started.pid");
  const std::string program = dir_.Join("wrapper");
  test::WriteFileBytes(program,
                       "#!/bin/sh\necho part\n"
                       "sh -c 'trap \"\" TERM; echo $$ > \"" +
                           pid_file + "\"; exec sleep 600'\n");
  chmod(program.c_str(), 0755);
  enum class How { kStop, kStopAtOnce, kKill };
  for (const How how : {How::kStop, How::kStopAtOnce, How::kKill}) {
    // A kill is of a child whose output is read as it comes.
    if (how == How::kKill && !GetParam()) continue;
    SCOPED_TRACE(static_cast<int>(how));
    unlink(pid_file.c_str());
    std::unique_ptr<ProcessRunner> runner = MakeRealProcessRunner();
    std::unique_ptr<RunningProcess> child;
    ProcessOutcome outcome;
    if (GetParam()) {
      child = runner->Start(program, {"-listxml"}, &outcome);
      ASSERT_TRUE(child) << outcome.Describe();
    }
    std::thread ender([&] {
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (test::ReadFile(pid_file).empty() &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (how == How::kKill) {
        child->Kill();
      } else {
        runner->Stop(how == How::kStopAtOnce);
      }
    });
    if (GetParam()) {
      char buffer[256];
      std::string error;
      // The output ends with the stop, or once the kill has ended every
      // writer.
      while (child->Output().Read(buffer, sizeof buffer, &error) > 0) {
      }
      outcome = child->Wait();
    } else {
      std::unique_ptr<ByteSource> written;
      outcome = runner->RunToFile(program, {"-listinfo"}, dir_.Join("out.txt"),
                                  &written);
    }
    ender.join();
    EXPECT_FALSE(outcome.Succeeded()) << outcome.Describe();
    const std::string started = test::ReadFile(pid_file);
    ASSERT_FALSE(started.empty());
    EXPECT_TRUE(
        test::WaitUntilEnded(std::stol(started), std::chrono::seconds(5)))
        << "the program the child started outlives it";
    test::KillOutright(std::stol(started));
  }
}

// An output that the file cannot take (a full disk) ends the child at once,
// and the run is told why: never a success.
TEST(PosixProcessOutputTest, AnOutputTheFileCannotTakeEndsTheChild) {
  test::TempDir dir;
  const std::string small = dir.Join("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  }
  const std::string program = dir.Join("emulator");
  test::WriteFileBytes(program,
                       "#!/bin/sh\ntrap '' PIPE\n"
                       "while :; do echo 'game ( name a )'; done\n");
  chmod(program.c_str(), 0755);
  std::unique_ptr<ProcessRunner> runner = MakeRealProcessRunner();
  std::unique_ptr<ByteSource> written;
  const ProcessOutcome outcome = runner->RunToFile(
      program, {"-listinfo"}, small + "/listinfo2.txt", &written);
  umount2(small.c_str(), MNT_DETACH);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_EQ(outcome.output_error, std::strerror(ENOSPC));
  EXPECT_THAT(outcome.Describe(),
              ::testing::HasSubstr("its output could not be written: " +
                                   std::string(std::strerror(ENOSPC))));
}

INSTANTIATE_TEST_SUITE_P(BothWays, PosixProcessTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Streamed")
                                             : std::string("IntoAFile");
                         });

}  // namespace
}  // namespace qv
