// The system's process runner against the fake emulator: arguments arrive as
// they were given, output reaches the file or the pipe, and every way a child
// can end is told apart.

#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "emulator_fixture.h"

namespace qv {
namespace {

using test::InstallFakeEmulator;
using test::ProgramFileName;
using test::ReadFile;
using test::TempFolder;
using test::WithoutCarriageReturns;
using test::WriteFile;
using ::testing::HasSubstr;

std::string ReadAll(ByteSource& source) {
  std::string out;
  char buffer[4096];
  std::string error;
  for (;;) {
    const std::ptrdiff_t n = source.Read(buffer, sizeof buffer, &error);
    EXPECT_GE(n, 0) << error;
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::filesystem::path Utf8Path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The names in `folder` that a run may have left behind: its temporary files.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry :
       std::filesystem::directory_iterator(Utf8Path(folder))) {
    const std::u8string name = entry.path().filename().u8string();
    if (name.rfind(u8".qv-", 0) == 0)
      found.emplace_back(name.begin(), name.end());
  }
  return found;
}

class ProcessTest : public ::testing::Test {
 protected:
  // Each emulator a program file of its own: on Windows a child that was
  // just killed may still hold its program file for a moment, and a copy
  // over it, or a start of it, can fail then.
  std::string Emulator(const std::string& script) {
    return InstallFakeEmulator(
        dir_ / ProgramFileName("emu" + std::to_string(installed_++)), script);
  }
  int installed_ = 0;
  TempFolder dir_;
  std::unique_ptr<ProcessRunner> runner_ = MakeRealProcessRunner();
  std::unique_ptr<ByteSource> listing_;  // the file a run wrote
};

TEST_F(ProcessTest, ArgumentsReachTheChildAsTheyWere) {
  const std::vector<std::string> args = {"-listinfo",
                                         "",
                                         "two words",
                                         "say \"hi\"",
                                         "\\",
                                         "ends with \\",
                                         "C:\\Program Files\\Emu\\",
                                         "a\\\"b",
                                         "%PATH% & | < > ^ ;",
                                         "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac",
                                         "tab\there"};
  const std::string log = dir_ / "args.log";
  const std::string emulator = Emulator("* args " + log + "\n");
  std::string expected;
  for (const std::string& a : args) expected += "[" + a + "]";
  expected += "\n";

  const ProcessOutcome ran =
      runner_->RunToFile(emulator, args, dir_ / "out", &listing_);
  EXPECT_TRUE(ran.Succeeded()) << ran.Describe();
  EXPECT_EQ(ReadFile(log), expected);

  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, args, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  EXPECT_TRUE(child->Wait().Succeeded());
  EXPECT_EQ(ReadFile(log), expected + expected);
}

TEST_F(ProcessTest, OutputReachesTheFileAndThePipe) {
  std::string listing;
  for (int i = 0; i < 5000; ++i) listing += "line " + std::to_string(i) + "\n";
  WriteFile(dir_ / "listing.txt", listing);
  const std::string emulator =
      Emulator("-listinfo out " + (dir_ / "listing.txt") + "\n");

  const ProcessOutcome ran = runner_->RunToFile(
      emulator, {"-listinfo"}, dir_ / "listinfo2.txt", &listing_);
  EXPECT_TRUE(ran.Succeeded()) << ran.Describe();
  EXPECT_EQ(WithoutCarriageReturns(ReadFile(dir_ / "listinfo2.txt")), listing);

  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, {"-listinfo"}, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  EXPECT_EQ(WithoutCarriageReturns(ReadAll(child->Output())), listing);
  EXPECT_TRUE(child->Wait().Succeeded());
}

TEST_F(ProcessTest, TheEndOfTheChildsMessagesIsKeptEitherWay) {
  // More messages than a pipe holds, before the output and after it.
  std::string many;
  for (int i = 0; i < 5000; ++i) {
    many += "warning: the same words over and over again\n";
  }
  WriteFile(dir_ / "many.txt", many);
  WriteFile(dir_ / "listing.txt", "listing\n");
  const std::string emulator = Emulator(
      "* errout " + (dir_ / "many.txt") + "\n* out " + (dir_ / "listing.txt") +
      "\n* err fatal: last words\n* exit 3\n");

  const ProcessOutcome ran =
      runner_->RunToFile(emulator, {"-listinfo"}, dir_ / "out.txt", &listing_);
  ASSERT_TRUE(listing_);
  EXPECT_EQ(WithoutCarriageReturns(ReadAll(*listing_)), "listing\n");
  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, {"-listxml"}, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  EXPECT_EQ(WithoutCarriageReturns(ReadAll(child->Output())), "listing\n");
  const ProcessOutcome streamed = child->Wait();

  for (const ProcessOutcome& ended : {ran, streamed}) {
    EXPECT_EQ(ended.kind, ProcessOutcome::Kind::kExited);
    EXPECT_EQ(ended.code, 3);
    EXPECT_EQ(ended.messages.size(), kChildMessagesKept);
    EXPECT_EQ(LastMessage(ended.messages), "fatal: last words");
  }
}

TEST_F(ProcessTest, TheFileWrittenIsHandedBackWhereverItsNameLeadsTo) {
  WriteFile(dir_ / "listing.txt", "listing\n");
  const std::string emulator =
      Emulator("* out " + (dir_ / "listing.txt") + "\n");
  std::filesystem::create_directory(Utf8Path(dir_ / "taken"));
  struct Row {
    std::string output;
    bool saved;
  };
  const Row rows[] = {
      {dir_ / "listinfo2.txt", true},
      // A folder in the way: the listing is not saved, but still read.
      {dir_ / "taken", false},
  };
  for (const Row& row : rows) {
    listing_.reset();
    const ProcessOutcome ran =
        runner_->RunToFile(emulator, {"-listinfo"}, row.output, &listing_);
    EXPECT_TRUE(ran.Succeeded()) << ran.Describe();
    ASSERT_TRUE(listing_) << row.output;
    EXPECT_EQ(WithoutCarriageReturns(ReadAll(*listing_)), "listing\n");
    EXPECT_EQ(WithoutCarriageReturns(ReadFile(row.output)),
              row.saved ? "listing\n" : "")
        << row.output;
    listing_.reset();
    EXPECT_THAT(TemporaryFiles(dir_.path()), ::testing::IsEmpty())
        << row.output;
  }
}

// The runner's stop, gently or at once, from another thread: a child that
// would never end is ended, reading its output and waiting for it end
// there, and no further child is started.
class ProcessStopTest : public ProcessTest,
                        public ::testing::WithParamInterface<bool> {};

TEST_P(ProcessStopTest, AStopEndsTheChildrenAndWhatWaitsOnThem) {
  WriteFile(dir_ / "part.txt", "first part\n");
  const std::string emulator =
      Emulator("* out " + (dir_ / "part.txt") + "\n* hang\n");
  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, {"-listxml"}, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  std::string got;
  char buffer[256];
  std::string error;
  while (WithoutCarriageReturns(got) != "first part\n") {
    const std::ptrdiff_t n =
        child->Output().Read(buffer, sizeof buffer, &error);
    ASSERT_GT(n, 0) << error;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runner_->Stop(GetParam());
  });
  // Waits for more output, and ends at the stop.
  EXPECT_EQ(child->Output().Read(buffer, sizeof buffer, &error), 0);
  const ProcessOutcome ended = child->Wait();
  stopper.join();
  EXPECT_FALSE(ended.Succeeded()) << ended.Describe();
  EXPECT_NE(ended.kind, ProcessOutcome::Kind::kCouldNotStart);

  EXPECT_FALSE(runner_->Start(emulator, {"-listxml"}, &outcome));
  EXPECT_EQ(outcome.kind, ProcessOutcome::Kind::kCouldNotStart);
  const ProcessOutcome refused =
      runner_->RunToFile(emulator, {"-listinfo"}, dir_ / "out.txt", &listing_);
  EXPECT_EQ(refused.kind, ProcessOutcome::Kind::kCouldNotStart);
  EXPECT_THAT(TemporaryFiles(dir_.path()), ::testing::IsEmpty());
}

TEST_P(ProcessStopTest, AStopEndsAChildWritingIntoAFile) {
  WriteFile(dir_ / "part.txt", "first part\n");
  // The emulator notes that it has written its part, then hangs.
  const std::string written = dir_ / "written.log";
  const std::string emulator = Emulator("* out " + (dir_ / "part.txt") +
                                        "\n* log " + written + "\n* hang\n");
  std::thread stopper([this, written] {
    while (ReadFile(written).empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    runner_->Stop(GetParam());
  });
  const ProcessOutcome ran =
      runner_->RunToFile(emulator, {"-listinfo"}, dir_ / "out.txt", &listing_);
  stopper.join();
  EXPECT_FALSE(ran.Succeeded()) << ran.Describe();
  EXPECT_NE(ran.kind, ProcessOutcome::Kind::kCouldNotStart);
  // What it wrote is in place, and handed back.
  ASSERT_TRUE(listing_);
  EXPECT_EQ(WithoutCarriageReturns(ReadAll(*listing_)), "first part\n");
  EXPECT_EQ(WithoutCarriageReturns(ReadFile(dir_ / "out.txt")), "first part\n");
  listing_.reset();
  EXPECT_THAT(TemporaryFiles(dir_.path()), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Both, ProcessStopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "AtOnce"
                                                         : "AfterAGrace");
                         });

TEST_P(ProcessStopTest, KillEndsOneChildAndItsOutput) {
  WriteFile(dir_ / "part.txt", "first part\n");
  const std::string emulator =
      Emulator("* out " + (dir_ / "part.txt") + "\n* hang\n");
  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, {"-listxml"}, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  // Killed at once, or once its first part has been read, from another
  // thread while this one waits for more.
  std::string got;
  if (!GetParam()) {
    char buffer[256];
    std::string error;
    while (WithoutCarriageReturns(got) != "first part\n") {
      const std::ptrdiff_t n =
          child->Output().Read(buffer, sizeof buffer, &error);
      ASSERT_GT(n, 0) << error;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  std::thread killer([&child] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child->Kill();
  });
  got += ReadAll(child->Output());
  killer.join();
  const ProcessOutcome ended = child->Wait();
  EXPECT_EQ(ended.kind, ProcessOutcome::Kind::kSignalled) << ended.Describe();
  EXPECT_THAT(WithoutCarriageReturns(got),
              ::testing::AnyOf("", "first part\n"));
  // The runner goes on starting children.
  std::unique_ptr<RunningProcess> next =
      runner_->Start(Emulator("* exit 0\n"), {"-listxml"}, &outcome);
  ASSERT_TRUE(next) << outcome.Describe();
  EXPECT_TRUE(next->Wait().Succeeded());
}

// Asking the emulator something on the side: its output collected within a
// size and a time limit, its messages discarded.
TEST_F(ProcessTest, ACaptureStaysWithinItsLimits) {
  std::string answer;
  for (int i = 0; i < 100; ++i) answer += "option " + std::to_string(i) + "\n";
  WriteFile(dir_ / "answer.txt", answer);
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "a long line of options, again\n";
  WriteFile(dir_ / "big.txt", big);
  const std::string answer_out = "* out " + (dir_ / "answer.txt") + "\n";
  struct Row {
    const char* what;
    std::string script;
    std::size_t max_bytes;
    int max_ms;
    std::string output;  // without carriage returns
    bool timed_out;
    bool too_long;
    bool succeeded;
  };
  const Row rows[] = {
      {"answers", "* err note: reading the options\n" + answer_out, 1 << 20,
       20000, answer, false, false, true},
      {"answers and fails", answer_out + "* exit 4\n", 1 << 20, 20000, answer,
       false, false, false},
      {"says too much", "* out " + (dir_ / "big.txt") + "\n* hang\n", 64 * 1024,
       20000, "", false, true, false},
      {"answers and hangs", answer_out + "* hang\n", 1 << 20, 3000, answer,
       true, false, false},
      // Its exit decides, not the end of the output, which a child it left
      // running still holds open.
      {"answers and leaves a child holding its output",
       "-showconfig out " + (dir_ / "answer.txt") +
           "\n-showconfig linger\n-linger hang\n",
       1 << 20, 20000, answer, false, false, true},
  };
  for (const Row& row : rows) {
    const std::string emulator = Emulator(row.script);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<PendingOutput> pending = runner_->StartCapture(
        emulator, {"-showconfig"}, row.max_bytes, row.max_ms);
    ASSERT_TRUE(pending) << row.what;
    const CapturedOutput captured = pending->Collect();
    pending.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(captured.timed_out, row.timed_out) << row.what;
    EXPECT_EQ(captured.too_long, row.too_long) << row.what;
    EXPECT_EQ(captured.outcome.Succeeded(), row.succeeded)
        << row.what << ": " << captured.outcome.Describe();
    EXPECT_NE(captured.outcome.kind, ProcessOutcome::Kind::kCouldNotStart)
        << row.what;
    EXPECT_LE(captured.output.size(), row.max_bytes) << row.what;
    if (!row.too_long) {
      EXPECT_EQ(WithoutCarriageReturns(captured.output), row.output)
          << row.what;
    }
    EXPECT_EQ(captured.outcome.messages, "") << row.what;
    // Never much past the time limit, also when the child is killed.
    EXPECT_LT(took,
              std::chrono::milliseconds(row.max_ms) + std::chrono::seconds(5))
        << row.what;
    // The folder, the program in it included, can then be removed: the
    // child is gone.
    std::error_code error;
    std::filesystem::remove(Utf8Path(emulator), error);
    EXPECT_FALSE(error) << row.what << ": " << error.message();
  }

  // A program that cannot start says so when collected.
  const CapturedOutput missing =
      runner_
          ->StartCapture(dir_ / ProgramFileName("missing"), {"-showconfig"},
                         1024, 1000)
          ->Collect();
  EXPECT_EQ(missing.outcome.kind, ProcessOutcome::Kind::kCouldNotStart);
  EXPECT_FALSE(missing.outcome.error.empty());
}

// A stop of the runner ends a question on the side at once, with all it
// started, and the answer says so.
TEST_F(ProcessTest, AStopEndsACaptureAtOnce) {
  const std::string emulator =
      Emulator("-showconfig linger\n-showconfig hang\n-linger hang\n");
  std::unique_ptr<ProcessRunner> runner = MakeRealProcessRunner();
  std::unique_ptr<PendingOutput> pending =
      runner->StartCapture(emulator, {"-showconfig"}, 1 << 20, 120000);
  std::thread stopper([&runner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runner->Stop(/*at_once=*/false);
  });
  const CapturedOutput captured = pending->Collect();
  stopper.join();
  EXPECT_TRUE(captured.stopped);
  EXPECT_FALSE(captured.timed_out);
  EXPECT_FALSE(captured.outcome.Succeeded()) << captured.outcome.Describe();
  // A stopped runner asks nothing more.
  EXPECT_EQ(runner->StartCapture(emulator, {"-showconfig"}, 1024, 1000)
                ->Collect()
                .outcome.kind,
            ProcessOutcome::Kind::kCouldNotStart);
}

// A program that refuses what it is asked and writes nothing leaves the
// file at the output's name as it was; one that writes something replaces
// it, also when it then fails.
TEST_F(ProcessTest, ARefusalLeavesTheOutputFileAsItWas) {
  WriteFile(dir_ / "partial.txt", "some games\n");
  struct Row {
    const char* what;
    std::string script;
    std::string after;  // the output file afterwards, without CRs
  };
  const Row rows[] = {
      {"refuses", "* err Error: unknown option: $1\n* exit 6\n", "previous\n"},
      {"crashes at once", "* crash\n", "previous\n"},
      {"writes and fails", "* out " + (dir_ / "partial.txt") + "\n* exit 3\n",
       "some games\n"},
      {"writes nothing and succeeds", "* exit 0\n", ""},
  };
  for (const Row& row : rows) {
    WriteFile(dir_ / "listinfo2.txt", "previous\n");
    runner_->RunToFile(Emulator(row.script), {"-listinfo"},
                       dir_ / "listinfo2.txt", &listing_);
    EXPECT_EQ(WithoutCarriageReturns(ReadFile(dir_ / "listinfo2.txt")),
              row.after)
        << row.what;
    // What the program wrote is read either way.
    ASSERT_TRUE(listing_) << row.what;
    EXPECT_EQ(WithoutCarriageReturns(ReadAll(*listing_)),
              row.after == "previous\n" ? "" : row.after)
        << row.what;
    listing_.reset();
    EXPECT_THAT(TemporaryFiles(dir_.path()), ::testing::IsEmpty()) << row.what;
  }
}

TEST_F(ProcessTest, HowAChildEndedIsTold) {
  struct Row {
    const char* script;
    ProcessOutcome::Kind kind;
    const char* described;
  };
  const Row rows[] = {
      {"* exit 0\n", ProcessOutcome::Kind::kExited, "exit status 0"},
      {"* exit 6\n", ProcessOutcome::Kind::kExited, "exit status 6"},
      {"* err Error: unknown option: $1\n* exit 6\n",
       ProcessOutcome::Kind::kExited, "exit status 6"},
  };
  for (const Row& row : rows) {
    const std::string emulator = Emulator(row.script);
    const ProcessOutcome ran = runner_->RunToFile(emulator, {"-listinfo"},
                                                  dir_ / "out.txt", &listing_);
    EXPECT_EQ(ran.kind, row.kind) << row.script;
    EXPECT_EQ(ran.Describe(), row.described) << row.script;
    ProcessOutcome outcome;
    std::unique_ptr<RunningProcess> child =
        runner_->Start(emulator, {"-listxml"}, &outcome);
    ASSERT_TRUE(child) << outcome.Describe();
    EXPECT_EQ(child->Wait().Describe(), row.described) << row.script;
  }

  // A crash is never a success, whichever way the system reports it.
  const ProcessOutcome crashed = runner_->RunToFile(
      Emulator("* crash\n"), {"-listinfo"}, dir_ / "o.txt", &listing_);
  EXPECT_FALSE(crashed.Succeeded()) << crashed.Describe();
  EXPECT_NE(crashed.kind, ProcessOutcome::Kind::kCouldNotStart);
}

TEST_F(ProcessTest, WhatCannotStartIsToldSo) {
  const std::string emulator = Emulator("* exit 0\n");
  WriteFile(dir_ / ProgramFileName("text"), "not a program\n");
  struct Row {
    std::string program;
    std::string output;
    bool output_not_created;
  };
  const Row rows[] = {
      {dir_ / ProgramFileName("missing"), dir_ / "out.txt", false},
      {dir_ / ProgramFileName("text"), dir_ / "out.txt", false},
      {dir_.path(), dir_ / "out.txt", false},
      // The output file cannot be made: the program is not started.
      {emulator, dir_ / "no such folder/out.txt", true},
  };
  for (const Row& row : rows) {
    const ProcessOutcome ran =
        runner_->RunToFile(row.program, {"-listinfo"}, row.output, &listing_);
    EXPECT_EQ(ran.kind, ProcessOutcome::Kind::kCouldNotStart) << row.program;
    EXPECT_FALSE(ran.error.empty()) << row.program;
    EXPECT_EQ(ran.output_not_created, row.output_not_created) << row.program;
    if (row.output_not_created) {
      EXPECT_THAT(ran.error, HasSubstr(row.output));
      continue;
    }
    ProcessOutcome outcome;
    EXPECT_FALSE(runner_->Start(row.program, {"-listxml"}, &outcome));
    EXPECT_EQ(outcome.kind, ProcessOutcome::Kind::kCouldNotStart);
  }
}

TEST_F(ProcessTest, AChildNoLongerReadIsEnded) {
  // The reader lets go of a child that would never end by itself; this
  // returns only once the child is gone.
  const std::string emulator = Emulator("* hang\n");
  ProcessOutcome outcome;
  std::unique_ptr<RunningProcess> child =
      runner_->Start(emulator, {"-listxml"}, &outcome);
  ASSERT_TRUE(child) << outcome.Describe();
  child.reset();
  // The folder, the program in it included, can then be removed.
  std::error_code error;
  std::filesystem::remove(
      std::filesystem::path(std::u8string(emulator.begin(), emulator.end())),
      error);
  EXPECT_FALSE(error) << error.message();
}

}  // namespace
}  // namespace qv
