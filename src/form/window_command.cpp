/*
 * Decides from the command line whether to open the window or print a text, and builds the two
 * texts; nothing here prints or keeps state.
 */
#include "form/window_command.h"

#include <string_view>

#include "version.h"

namespace qv {

// The null check comes first because a string_view must not be built from a null pointer. Matching
// is exact and stops at argv[1], so "mame.exe --help" and "--help=x" both open the window.
WindowCommand ReadWindowCommand(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return WindowCommand::kOpenWindow;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return WindowCommand::kHelp;
  if (first == "--version") return WindowCommand::kVersion;
  return WindowCommand::kOpenWindow;
}

// The catalogue's name and folders are plain text here, so moving or renaming it means editing
// this too.
std::string WindowHelpText() {
  return "Writes one game INI file per game that the emulator knows, choosing\n"
         "the card's video mode, the hardware stretch and the Direct3D\n"
         "settings, in a window: name the emulator, set the options, press "
         "Go.\n"
         "\n"
         "Usage: quorvane-tool [EMULATOR]\n"
         "\n"
         "Arguments:\n"
         "  EMULATOR      put this emulator executable into the path box\n"
         "\n"
         "Options:\n"
         "  -h, --help    print this help and exit\n"
         "  --version     print the version and exit\n"
         "\n"
         "The card's mode catalogue, DaviriRUR.txt, is read at start-up from\n"
         "the program's folder, else from ../share/quorvane-tool/ beside it.\n";
}

// Starting from a std::string makes each + join text.
std::string WindowVersionText() {
  return std::string("quorvane-tool ") + kVersion + "\n";
}

}  // namespace qv
