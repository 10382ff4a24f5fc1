#include "platform/child_start_win32.h"

#include <algorithm>

#include "platform/child_pipes_win32.h"
#include "platform/command_line.h"
#include "platform/wide_text_win32.h"

namespace qv {
namespace {

// A command script would be run by the command interpreter, whatever the
// application name says; only programs are started.
bool IsCommandScript(std::string program) {
  while (!program.empty() && (program.back() == '.' || program.back() == ' ')) {
    program.pop_back();
  }
  if (program.size() < 4) return false;
  std::string tail = program.substr(program.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return tail == ".bat" || tail == ".cmd";
}

// The path of a program to start, as CreateProcess takes it: that takes no
// more than the classic 260 characters for the program itself (Windows
// without long paths, and wine, whatever the prefix), so a longer path goes
// in its short form (8.3 names) where that fits. Else it goes as it is, in
// the extended form, for a system that takes it.
std::wstring ProgramPathToStart(const std::wstring& path) {
  if (path.size() < MAX_PATH) return path;
  std::wstring shorter(path.size() + 1, L'\0');
  const DWORD n = GetShortPathNameW(path.c_str(), shorter.data(),
                                    static_cast<DWORD>(shorter.size()));
  if (n == 0 || n >= shorter.size()) return path;
  shorter.resize(n);
  // Without the extended-length prefix, which counts against the limit.
  if (shorter.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    shorter = L"\\\\" + shorter.substr(8);
  } else if (shorter.rfind(L"\\\\?\\", 0) == 0) {
    shorter = shorter.substr(4);
  }
  return shorter.size() < MAX_PATH ? shorter : path;
}

}  // namespace

HANDLE SpawnChild(const std::string& program,
                  const std::vector<std::string>& args, HANDLE output,
                  HANDLE errors, std::string* error, HANDLE job) {
  if (IsCommandScript(program)) {
    *error = "a command script is not a program";
    return nullptr;
  }
  std::wstring application;
  std::wstring command;
  std::wstring full_path;
  if (!WidenPath(program, &full_path, error)) return nullptr;
  application = ProgramPathToStart(full_path);
  if (!Widen(WindowsCommandLine(program, args), &command)) {
    *error = kInvalidPathText;
    return nullptr;
  }
  OwnedHandle input(OpenNul(GENERIC_READ));
  std::vector<HANDLE> handles;
  for (HANDLE h : {input.get(), output, errors}) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE &&
        std::find(handles.begin(), handles.end(), h) == handles.end()) {
      handles.push_back(h);
    }
  }

  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    *error = Win32ErrorText(GetLastError());
    return nullptr;
  }
  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                            handles.data(), handles.size() * sizeof(HANDLE),
                            nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = errors;
  startup.lpAttributeList = attributes;
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  if (job != nullptr) flags |= CREATE_SUSPENDED;
  // Started from a console, the child shares it, so Ctrl-C reaches the
  // emulator too, as on other systems; from a window, it gets no console
  // at all: its output goes to our pipes, and no console host is started
  // for it (one that would take copies of the handles open at that moment,
  // and could outlive the child holding them).
  if (GetConsoleWindow() == nullptr) flags |= DETACHED_PROCESS;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(application.c_str(), command.data(),
                                      nullptr, nullptr, TRUE, flags, nullptr,
                                      nullptr, &startup.StartupInfo, &info);
  const DWORD code = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) {
    // A program that is there, on a path too long for the system to start
    // it from, is named as such, never as missing.
    const DWORD attributes = GetFileAttributesW(full_path.c_str());
    if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) &&
        full_path.size() >= MAX_PATH && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = kPathTooLongToStart;
    } else {
      *error = Win32ErrorText(code);
    }
    return nullptr;
  }
  // A system that cannot put it in the job still runs it.
  if (job != nullptr) AssignProcessToJobObject(job, info.hProcess);
  if (job != nullptr) ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return info.hProcess;
}

}  // namespace qv
