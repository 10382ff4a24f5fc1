// quorvane-tool.exe: the window for Windows. Writes one game INI file per
// game of the emulator's listing, with the options set in the window.
//
//   quorvane-tool.exe [EMULATOR]
//   quorvane-tool.exe --help | --version
//
// EMULATOR, when given, is put into the path box in place of its default.
// The help and the version are shown in a box: the program has no console.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "form/window_command.h"
#include "form/window_texts.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "win32/form_controls.h"
#include "win32/main_window.h"
#include "win32/window_text.h"

namespace {

// The program's arguments after its name, as UTF-8.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(qv::TextFromWide(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::vector<std::string> arguments = Arguments();
  std::vector<const char*> argv{"quorvane-tool"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  switch (qv::ReadWindowCommand(static_cast<int>(argv.size()), argv.data())) {
    case qv::WindowCommand::kHelp:
    case qv::WindowCommand::kVersion: {
      const std::string text =
          qv::ReadWindowCommand(static_cast<int>(argv.size()), argv.data()) ==
                  qv::WindowCommand::kHelp
              ? qv::WindowHelpText()
              : qv::WindowVersionText();
      MessageBoxW(nullptr, qv::WideFromText(text).c_str(),
                  qv::WideFromText(qv::kApplicationTitle).c_str(), MB_OK);
      return 0;
    }
    case qv::WindowCommand::kOpenWindow:
      break;
  }

  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const auto disk = qv::MakeRealDisk();
  const auto runner = qv::MakeRealProcessRunner();
  qv::MainWindow window(instance, *disk, *runner, qv::ProgramFolder());
  if (!arguments.empty()) window.SetEmulatorPath(arguments[0]);
  return window.Run();
}
