// Bad input and faults, end to end through quorvane-ini: broken catalogues,
// broken listings, and runs that meet a read-only or full disk, a vanishing
// ini folder or a misbehaving emulator. Every row checks what the user sees
// (exit code, message naming the file and the cause) and that nothing was
// lost: no crash, no hang, existing game INI files untouched unless replaced
// whole, every INI file whole, no temporary file left, nothing written
// outside the ini folder.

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
#include "sample_data.h"

namespace qv::test {

std::string ShippedCatalogue() {
  return ReadFile(std::string(QV_BIN_DIR) + "/DaviriRUR.txt");
}

std::string Block(const std::string& name, const std::string& video) {
  return GameBlock(name, RasterVideo(video, "orientation horizontal "));
}

std::string TwoGames() {
  return Block("alpha", "x 320 y 240") + Block("beta", "x 256 y 224");
}

std::string Binary(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

bool MountTmpfs(const std::string& path, const char* options) {
  return mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
}
bool RemountReadOnly(const std::string& path) {
  return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
               nullptr) == 0;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

bool IsWholeIni(const std::string& game, const std::string& bytes) {
  const std::string head = "## " + game + " ##\r\n\r\n";
  if (bytes.compare(0, head.size(), head) != 0) return false;
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    return false;
  }
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  const std::size_t n = lines.size();
  return (n == 4 || n == 5 || n == 8) &&
         lines.back().find("resolution ") != std::string::npos;
}

std::string XmlOnly(const std::string& script) {
  return "#!/bin/sh\nif [ \"$1\" != -listxml ]; then\n"
         "  echo \"Error: unknown option: $1\" >&2; exit 6\nfi\n" +
         script;
}

std::string PrintMachine(const std::string& name) {
  return "echo \"<machine name=\\\"" + name +
         "\\\"><display type=\\\"raster\\\" rotate=\\\"0\\\" width=\\\"320\\\" "
         "height=\\\"240\\\"/></machine>\"\n";
}

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The tool's lines of a game INI file: up to the end of its resolution line.
// What follows them is the owner's.
std::string ToolsPart(const std::string& bytes) {
  const std::size_t resolution = bytes.find("resolution ");
  if (resolution == std::string::npos) return bytes;
  const std::size_t end = bytes.find("\r\n", resolution);
  return end == std::string::npos ? bytes : bytes.substr(0, end + 2);
}

// Every path under `root`, except those inside `skip`.
std::set<std::string> PathsUnder(const std::string& root,
                                 const std::string& skip) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (path == skip) {
      it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
  return paths;
}

// The bytes of a file; for any other entry, what it is, without opening it
// (a FIFO would block the test).
std::string EntryAt(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  switch (status.type()) {
    case fs::file_type::regular:
      return ReadFile(path);
    case fs::file_type::directory:
      return "[folder]";
    case fs::file_type::fifo:
      return "[fifo]";
    case fs::file_type::symlink:
      return "[link to " + fs::read_symlink(path, ec).string() + "]";
    case fs::file_type::not_found:
      return "[nothing]";
    default:
      return "[other]";
  }
}

std::map<std::string, std::string> IniFiles(const std::string& ini) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(ini, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    files[it->path().filename().string()] = EntryAt(it->path().string());
  }
  return files;
}

TEST_P(BadInputTest, FailsCleanlyAndLosesNothing) {
  const Row& row = GetParam();
  Scene scene;
  if (const std::string skip = row.prepare(scene); !skip.empty()) {
    GTEST_SKIP() << skip;
  }
  const std::set<std::string> outside_before =
      PathsUnder(scene.root.path(), scene.ini);

  const CliRun run = RunCli(scene.args, 120, scene.place);
  if (scene.during.joinable()) scene.during.join();

  // No crash, no hang: the tool ended by itself with the expected code.
  EXPECT_EQ(run.signal, 0) << "the tool was killed (a crash or a hang)\n"
                           << run.err;
  EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
  for (const std::string& text : row.stderr_has) {
    EXPECT_THAT(run.err, HasSubstr(scene.Expand(text)));
  }
  for (const std::string& text : row.stderr_lacks) {
    EXPECT_THAT(run.err, Not(HasSubstr(scene.Expand(text))));
  }
  if (row.exit_code != 0) {
    EXPECT_THAT(run.err, HasSubstr("quorvane-ini: "));
  }

  // Nothing written outside the ini folder but the emulator's listing.
  std::set<std::string> outside_after =
      PathsUnder(scene.root.path(), scene.ini);
  outside_after.erase(scene.emulator_folder + "/listinfo2.txt");
  for (const std::string& file : scene.fixture_files) outside_after.erase(file);
  std::set<std::string> outside_before_less = outside_before;
  outside_before_less.erase(scene.emulator_folder + "/listinfo2.txt");
  EXPECT_EQ(outside_after, outside_before_less);

  // In the ini folder: no temporary file; each existing file as it was, or
  // replaced whole by a game of this run; every other file whole.
  const std::set<std::string> written(row.written.begin(), row.written.end());
  for (const auto& [file, bytes] : IniFiles(scene.ini)) {
    EXPECT_FALSE(file.rfind(".qv-", 0) == 0) << "left behind: " << file;
    ASSERT_GT(file.size(), 4u) << file;
    const std::string game = file.substr(0, file.size() - 4);
    const auto old = scene.existing.find(game);
    if (old != scene.existing.end() && old->second == bytes) continue;
    if (!row.more_may_be_written) {
      EXPECT_TRUE(written.count(game)) << file << " was written or changed";
    }
    // An existing file's own lines may follow the tool's.
    EXPECT_TRUE(IsWholeIni(
        game, old == scene.existing.end() ? bytes : ToolsPart(bytes)))
        << file << " is not whole:\n"
        << bytes;
  }
  for (const std::string& game : row.written) {
    EXPECT_TRUE(
        IsWholeIni(game, ToolsPart(ReadFile(scene.ini + "/" + game + ".ini"))))
        << game << ".ini was not written whole";
  }
  for (const auto& [game, bytes] : scene.existing) {
    if (written.count(game)) continue;
    EXPECT_EQ(EntryAt(scene.ini + "/" + game + ".ini"), bytes)
        << game << ".ini was touched";
  }
  if (scene.after) scene.after(scene);
}

}  // namespace
}  // namespace qv::test
