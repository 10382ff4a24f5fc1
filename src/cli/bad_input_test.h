#pragma once
// What the bad-input tests of quorvane-ini share (bad_input_*_test.cpp): one
// row's world (a Scene), the row itself, the test that runs every row, and
// the listings and emulators the rows are made of.

#include <sys/mount.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cli_runner.h"

namespace qv::test {

namespace fs = std::filesystem;

// The card's catalogue as shipped beside the program.
std::string ShippedCatalogue();

std::string Block(const std::string& name, const std::string& video);

// Two ordinary games.
std::string TwoGames();

// Bytes that look like nothing: every byte value, shuffled by a fixed rule.
std::string Binary(std::size_t size);

// True when this build runs under the address sanitizer, which cannot work
// under a cap on the address space.
constexpr bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The address space a row may allow the tool: many times what a run with a
// line of a few tens of megabytes needs, far less than what it took to hold
// such a line's fields one by one.
inline constexpr std::size_t kMemoryLimit = std::size_t{512} << 20;

// A test mount that is taken away again when the row ends.
bool MountTmpfs(const std::string& path, const char* options);
bool RemountReadOnly(const std::string& path);

// One row's world: a folder holding the catalogue, the listing, an emulator
// folder with its ini folder, and the command line to run.
struct Scene {
  TempFolder root;
  std::string catalogue = root / "DaviriRUR.txt";
  std::string listing = root / "listing.txt";
  std::string emulator_folder = root / "emu";
  std::string mame = root / "emu/mame";
  std::string ini = root / "emu/ini";
  std::vector<std::string> args;
  CliPlace place;  // where the tool runs and its standard output goes
  // Game INI files there before the run, by game name.
  std::map<std::string, std::string> existing;
  std::vector<std::string> mounts;
  std::thread during;  // runs beside the tool, joined after it ends
  // A further check of the row, after the run.
  std::function<void(Scene&)> after;
  // Files that a fixture emulator itself writes beside the ini folder.
  std::set<std::string> fixture_files;

  Scene() {
    fs::create_directories(ini);
    WriteFile(catalogue, ShippedCatalogue());
  }
  ~Scene() {
    if (during.joinable()) during.join();
    for (auto m = mounts.rbegin(); m != mounts.rend(); ++m) {
      umount2(m->c_str(), MNT_DETACH);
    }
  }

  // The usual command line: read `listing` into `ini`.
  void FromListing(const std::string& text) {
    WriteFile(listing, text);
    args = {"--listing", listing, "--ini-dir", ini, "--catalogue", catalogue};
  }
  // Run `script` as the emulator, with its ini folder beside it.
  void FromEmulator(const std::string& script) {
    WriteScript(mame, script);
    args = {"--mame", mame, "--catalogue", catalogue};
  }
  void Existing(const std::string& game, const std::string& bytes) {
    existing[game] = bytes;
    WriteFile(ini + "/" + game + ".ini", bytes);
  }
  // An entry other than a file named like a game's file: a folder, a FIFO,
  // or a link to `link_to`. Returns false when it cannot be made here.
  bool ExistingEntry(const std::string& game, fs::file_type type,
                     const std::string& link_to = "") {
    const std::string path = ini + "/" + game + ".ini";
    std::error_code ec;
    bool made = false;
    if (type == fs::file_type::directory) {
      made = fs::create_directory(path, ec);
      existing[game] = "[folder]";
    } else if (type == fs::file_type::fifo) {
      made = mkfifo(path.c_str(), 0600) == 0;
      existing[game] = "[fifo]";
    } else if (type == fs::file_type::symlink) {
      fs::create_symlink(link_to, path, ec);
      made = !ec;
      existing[game] = "[link to " + link_to + "]";
    }
    return made;
  }
  std::string Expand(std::string text) const {
    const std::pair<const char*, const std::string*> names[] = {
        {"{catalogue}", &catalogue},
        {"{listing}", &listing},
        {"{ini}", &ini},
        {"{mame}", &mame},
        {"{root}", &root.path()}};
    for (const auto& [key, value] : names) {
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
        text.replace(at, std::string(key).size(), *value);
      }
    }
    return text;
  }
};

struct Row {
  const char* name;
  // Writes the inputs and sets the command line; returns a reason to skip
  // the row on this machine, or "".
  std::function<std::string(Scene&)> prepare;
  int exit_code;
  // {catalogue} {listing} {ini} {mame} {root}
  std::vector<std::string> stderr_has;
  std::vector<std::string> written;  // games whose files the run writes
  // Other games may be written too (how many fit on a full disk).
  bool more_may_be_written = false;
  std::vector<std::string> stderr_lacks = {};
};

void PrintTo(const Row& row, std::ostream* os);

// A game INI file as the tool writes it: the heading naming the game, an
// empty line, the stretch line, the effect and Direct3D lines when
// stretched, the resolution line; CR LF after each; 4, 5 or 8 lines.
bool IsWholeIni(const std::string& game, const std::string& bytes);

// An emulator that refuses -listinfo, as current ones do, and runs `script`
// for -listxml.
std::string XmlOnly(const std::string& script);

inline constexpr char kXmlHead[] =
    "<?xml version=\"1.0\"?>\n<mame build=\"t\">\n";

// Shell commands that print the machine named `name` (shell words allowed).
std::string PrintMachine(const std::string& name);

// Runs a row: the tool fails cleanly (or succeeds) as the row says, and
// nothing is lost.
class BadInputTest : public ::testing::TestWithParam<Row> {};

}  // namespace qv::test
