#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
  for (std::ptrdiff_t n; (n = child->Output().Read(buffer, sizeof buffer, &error)) > 0;) {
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

TEST_P(PosixProcessTest, AProgramLeavingItsErrorsToABackgroundChildIsNotWaitedFor) {
  // The background child keeps the error pipe open long after the program
  // ends; the wait ends with the program.
  const std::string pid_file = dir_.Join("background.pid");
  const Ran ran = RunScript(
      dir_,
      "#!/bin/sh\n"
      "sleep 3600 >/dev/null </dev/null &\n"
      "echo $! > '" + pid_file + "'\n"
      "echo 'started a helper' >&2\n"
      "echo listing\n",
      GetParam());
  const std::string background = test::ReadFileBytes(pid_file);
  if (!background.empty()) kill(std::stoi(background), SIGKILL);
  EXPECT_TRUE(ran.outcome.Succeeded()) << ran.outcome.Describe();
  EXPECT_EQ(ran.output, "listing\n");
  EXPECT_EQ(LastMessage(ran.outcome.messages), "started a helper");
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, PosixProcessTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) {
      return info.param ? std::string("Streamed") : std::string("IntoAFile");
    });

}  // namespace
}  // namespace qv
