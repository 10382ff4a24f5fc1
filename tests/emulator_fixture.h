#pragma once
// The fake emulator (tests/fake_emulator.cpp) put in place for a test.

#include <string>

namespace qv::test {

// `base` as a program's file name on this system: "mame" or "mame.exe".
std::string ProgramFileName(const std::string& base);

// Copies the built fake emulator to `path` and writes `script` beside it
// (`path` + ".script"). Returns `path`.
std::string InstallFakeEmulator(const std::string& path,
                                const std::string& script);

// `text` without carriage returns: a Windows program's standard output in
// text mode ends its lines with CR LF.
std::string WithoutCarriageReturns(std::string text);

}  // namespace qv::test
