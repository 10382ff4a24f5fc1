#pragma once
// What the window's command line asks for before any window opens:
//
//   quorvane-tool [EMULATOR]
//   quorvane-tool --help | -h
//   quorvane-tool --version
//
// Help and the version are answered without a display.

#include <string>

namespace qv {

enum class WindowCommand { kOpenWindow, kHelp, kVersion };

// Reads the arguments after the program's name. Only a first argument of
// "--help", "-h" or "--version" asks for text; anything else opens the
// window (Qt's own options and EMULATOR are read later).
WindowCommand ReadWindowCommand(int argc, const char* const* argv);

// The text printed for --help (the manual page is made from it).
std::string WindowHelpText();

// "quorvane-tool " and the version, and a line end.
std::string WindowVersionText();

}  // namespace qv
