// Starting the emulator on Windows: CreateProcessW with the program's path
// as the application name (no search, no command interpreter), the
// arguments quoted so that the child's C run time splits them back, only the
// handles the child needs passed on, and no console window flashing up.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/command_line.h"
#include "platform/handle_read.h"
#include "platform/process.h"
#include "platform/win32_text.h"

namespace qv {

std::string ProcessOutcome::Describe() const {
  switch (kind) {
    case Kind::kExited: {
      const auto status = static_cast<std::uint32_t>(code);
      // Codes from 0xC0000000 up are the system's: a crash, or Ctrl-C.
      if (status >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(status));
        std::string text = std::string("exit status ") + hex;
        if (status == 0xC000013Au) text += " (ended by Ctrl-C)";
        return text;
      }
      return "exit status " + std::to_string(code);
    }
    case Kind::kSignalled:
      return "killed by signal " + std::to_string(code);
    case Kind::kCouldNotStart:
      return "could not be started: " + error;
  }
  return {};
}

namespace {

// How long a child whose output is no longer read gets to end by itself
// before it is ended.
constexpr DWORD kGraceMs = 1000;

ProcessOutcome CouldNotStart(std::string why) {
  ProcessOutcome outcome;
  outcome.kind = ProcessOutcome::Kind::kCouldNotStart;
  outcome.error = std::move(why);
  return outcome;
}

ProcessOutcome WaitFor(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) {
    return CouldNotStart(Win32ErrorText(GetLastError()));
  }
  ProcessOutcome outcome;
  outcome.code = static_cast<int>(code);
  return outcome;
}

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

// An inheritable handle, closed when the object goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const {
    return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
  }
  void Reset(HANDLE handle = nullptr) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE Release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  HANDLE handle_;
};

HANDLE OpenNul(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

// This program's standard error, as an inheritable handle for the child, so
// that the emulator's own messages reach the user; NUL when there is none.
HANDLE InheritableStandardError() {
  const HANDLE mine = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (mine != nullptr && mine != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), mine, GetCurrentProcess(), &copy, 0,
                      TRUE, DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  return OpenNul(GENERIC_WRITE);
}

// Starts `program` with `output` (inheritable) as its standard output, an
// empty standard input and this program's standard error. Returns the
// process handle, or null with the reason in `error`.
HANDLE Spawn(const std::string& program, const std::vector<std::string>& args,
             HANDLE output, std::string* error) {
  if (IsCommandScript(program)) {
    *error = "a command script is not a program";
    return nullptr;
  }
  std::wstring application;
  std::wstring command;
  if (!Widen(program, &application) ||
      !Widen(WindowsCommandLine(program, args), &command)) {
    *error = kInvalidPathText;
    return nullptr;
  }
  OwnedHandle input(OpenNul(GENERIC_READ));
  OwnedHandle error_output(InheritableStandardError());
  std::vector<HANDLE> handles;
  for (HANDLE h : {input.get(), output, error_output.get()}) {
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
  startup.StartupInfo.hStdError = error_output.get();
  startup.lpAttributeList = attributes;
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  // Started from a console, the child shares it, so Ctrl-C reaches the
  // emulator too, as on other systems; from a window, it gets no console
  // window of its own.
  if (GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(application.c_str(), command.data(), nullptr, nullptr,
                     TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &info);
  const DWORD code = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!started) {
    *error = Win32ErrorText(code);
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

class PipeSource : public ByteSource {
 public:
  explicit PipeSource(HANDLE handle) : handle_(handle) {}
  ~PipeSource() override { Close(); }
  void Close() {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = nullptr;
  }
  std::ptrdiff_t Read(char* buffer, std::size_t size,
                      std::string* error) override {
    if (handle_ == nullptr) return 0;
    return ReadFromHandle(handle_, buffer, size, error);
  }

 private:
  HANDLE handle_;
};

class Win32RunningProcess : public RunningProcess {
 public:
  Win32RunningProcess(HANDLE process, HANDLE output)
      : process_(process), output_(output) {}
  ~Win32RunningProcess() override {
    if (process_ == nullptr) return;
    // Stopped before the end: the child is ended, after a grace in which
    // the closed pipe may end it by itself.
    output_.Close();
    if (WaitForSingleObject(process_, kGraceMs) != WAIT_OBJECT_0) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
    }
    CloseHandle(process_);
  }
  ByteSource& Output() override { return output_; }
  ProcessOutcome Wait() override {
    output_.Close();
    const ProcessOutcome outcome = WaitFor(process_);
    CloseHandle(process_);
    process_ = nullptr;
    return outcome;
  }

 private:
  HANDLE process_;
  PipeSource output_;
};

class Win32ProcessRunner : public ProcessRunner {
 public:
  ProcessOutcome RunToFile(const std::string& program,
                           const std::vector<std::string>& args,
                           const std::string& output_path) override {
    std::wstring wide;
    OwnedHandle file;
    std::string why = kInvalidPathText;
    if (Widen(output_path, &wide)) {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      file.Reset(CreateFileW(wide.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE |
                                 FILE_SHARE_DELETE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
      if (!file.valid()) why = Win32ErrorText(GetLastError());
    }
    if (!file.valid()) {
      ProcessOutcome outcome =
          CouldNotStart("cannot create " + output_path + ": " + why);
      outcome.output_not_created = true;
      return outcome;
    }
    std::string error;
    const HANDLE process = Spawn(program, args, file.get(), &error);
    file.Reset();
    if (process == nullptr) return CouldNotStart(error);
    const ProcessOutcome outcome = WaitFor(process);
    CloseHandle(process);
    return outcome;
  }

  std::unique_ptr<RunningProcess> Start(const std::string& program,
                                        const std::vector<std::string>& args,
                                        ProcessOutcome* outcome) override {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
      *outcome = CouldNotStart(Win32ErrorText(GetLastError()));
      return nullptr;
    }
    OwnedHandle reader(read_end);
    OwnedHandle writer(write_end);
    // Only the writing end goes to the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::string error;
    const HANDLE process = Spawn(program, args, writer.get(), &error);
    writer.Reset();  // the child's copy is the only writer left
    if (process == nullptr) {
      *outcome = CouldNotStart(error);
      return nullptr;
    }
    return std::make_unique<Win32RunningProcess>(process, reader.Release());
  }
};

}  // namespace

std::unique_ptr<ProcessRunner> MakeRealProcessRunner() {
  return std::make_unique<Win32ProcessRunner>();
}

}  // namespace qv
