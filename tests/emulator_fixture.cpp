/*
 * Puts a copy of the built fake emulator where a test wants it, with its script beside it, and
 * evens out program names and line ends between systems.
 */
#include "emulator_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

fs::path FromUtf8(const std::string& text) {
  // A char8_t string makes the path read the bytes as UTF-8, not in the system's narrow encoding.
  return fs::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::string ProgramFileName(const std::string& base) {
  return base + QV_EXE_SUFFIX;
}

std::string InstallFakeEmulator(const std::string& path,
                                const std::string& script) {
  const fs::path built = FromUtf8(std::string(QV_BIN_DIR) + "/" +
                                  ProgramFileName("fake_emulator"));
  fs::copy_file(built, FromUtf8(path), fs::copy_options::overwrite_existing);
  std::ofstream out(FromUtf8(path + ".script"),
                    std::ios::binary | std::ios::trunc);
  out << script;
  // A stream that could not be opened fails this test too.
  if (!out) throw std::runtime_error("cannot write the script of " + path);
  return path;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

}  // namespace qv::test
