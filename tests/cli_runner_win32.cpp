// Runs the built quorvane-ini.exe for end-to-end tests on Windows.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "cli_runner.h"
#include "platform/command_line.h"
#include "platform/wide_text_win32.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A path made from a plain std::string would be read in the system's code page on Windows; char8_t
// marks the bytes as UTF-8.
fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string CliPath() { return std::string(QV_BIN_DIR) + "/quorvane-ini.exe"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CacheFolderForPrograms::CacheFolderForPrograms(const std::string& folder) {
  wchar_t before[32768];
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", before, 32768);
  // On success the size leaves out the terminating null; for a buffer too small it is the size
  // needed, which the second test turns away. 0 means not set, and an empty value counts as that
  // too.
  if (size > 0 && size < 32768) {
    was_set_ = true;
    before_ = Narrow(std::wstring_view(before, size));
  }
  std::wstring wide;
  Widen(folder, &wide);
  // Changes the test's own environment, which the programs inherit, as CreateProcessW is given no
  // environment block below.
  SetEnvironmentVariableW(L"LOCALAPPDATA", wide.c_str());
}

CacheFolderForPrograms::~CacheFolderForPrograms() {
  std::wstring wide;
  Widen(before_, &wide);
  // A null value removes the variable.
  SetEnvironmentVariableW(L"LOCALAPPDATA", was_set_ ? wide.c_str() : nullptr);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// There is no execute bit to set here, so writing the file is all.
void WriteScript(const std::string& path, const std::string& text) {
  WriteFile(path, text);
}

TempFolder::TempFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / ("qv-test-" + std::to_string(random() % 1000000000000ull));
    std::error_code error;
    // True only when this call made the folder. A name that is already there gives false, and the
    // next number is tried, so two tests running at once never share a folder.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = ToUtf8(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Read-only files go too.
  for (auto it = std::filesystem::recursive_directory_iterator(FromUtf8(path_),
                                                               ignored);
       it != std::filesystem::recursive_directory_iterator();
       it.increment(ignored)) {
    // A read-only attribute would keep the file from being deleted. The walk takes an error code
    // at each step and so ends early on an error instead of throwing out of the destructor.
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(FromUtf8(path_), ignored);
}

namespace {

HANDLE CreateCapture(const std::string& path) {
  // TRUE makes the handle inheritable; without it the child could not use it as a standard stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  std::wstring wide;
  Widen(path, &wide);
  return CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, int timeout_seconds,
              const CliPlace& place) {
  return RunProgram(CliPath(), args, timeout_seconds, place);
}

// The memory cap of CliPlace is not applied here.
CliRun RunProgram(const std::string& program,
                  const std::vector<std::string>& args, int timeout_seconds,
                  const CliPlace& place) {
  TempFolder capture;
  // The test itself opens this file, so a relative `stdout_path` starts from the test's folder and
  // not from `place.folder`.
  const std::string out_path =
      place.stdout_path.empty() ? capture / "out" : place.stdout_path;
  const std::string err_path = capture / "err";
  CliRun run;
  std::wstring application;
  std::wstring command;
  std::wstring folder;
  if (!Widen(program, &application) ||
      !Widen(WindowsCommandLine(program, args), &command) ||
      !Widen(place.folder, &folder)) {
    // Text that cannot be widened ends the run before it starts: exit code -1 and signal 0, the
    // same as for a failed start.
    return run;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE out = CreateCapture(out_path);
  const HANDLE err = CreateCapture(err_path);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // The application is named apart from the command line, so Windows does not have to find the
  // program's name in it. The command line goes in as data() because CreateProcessW may write to
  // that buffer. The first TRUE lets the child inherit the three stream handles.
  const BOOL started = CreateProcessW(
      application.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  // The child holds its own copies. Closing these at once covers a failed start as well, and an
  // open one would keep `capture` from being removed.
  CloseHandle(input);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return run;
  CloseHandle(info.hThread);
  // In milliseconds: the default 60 seconds make 60000.
  if (WaitForSingleObject(info.hProcess, timeout_seconds * 1000u) !=
      WAIT_OBJECT_0) {
    // 137 is 128 + 9, as timeout(1) reports a kill on POSIX. The result does not read it back:
    // `signal` is set to 9 and `exit_code` stays -1.
    TerminateProcess(info.hProcess, 137);
    // TerminateProcess returns before the process is gone; its capture files are closed only once
    // it has ended.
    WaitForSingleObject(info.hProcess, INFINITE);
    run.signal = 9;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    // Codes above the range of int turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    run.exit_code = static_cast<int>(code);
  }
  CloseHandle(info.hProcess);
  // Output sent to the caller's own file is left there, and `out` stays empty.
  if (place.stdout_path.empty()) run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

}  // namespace qv::test

namespace qv::test {

ProgramAside::ProgramAside(const std::string& program,
                           const std::vector<std::string>& args)
    : process_(0) {
  std::wstring application;
  std::wstring command;
  if (!Widen(program, &application) ||
      !Widen(WindowsCommandLine(program, args), &command)) {
    // `process_` stays 0, so started() is false and the destructor has nothing to end.
    return;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // One handle serves all three streams, hence both read and write access.
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(application.c_str(), command.data(), nullptr, nullptr,
                     TRUE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    // Held until KillOutright: an open handle keeps meaning this very process, even after it has
    // ended.
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  }
  CloseHandle(nul);
}

ProgramAside::~ProgramAside() { KillOutright(); }

bool ProgramAside::started() const { return process_ != 0; }

void ProgramAside::KillOutright() {
  if (process_ == 0) return;
  const auto process = reinterpret_cast<HANDLE>(process_);
  // Does no harm to a program that has already ended; the wait then returns at once.
  TerminateProcess(process, 137);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  // Makes a second call, such as the destructor's, return early and not close the handle twice.
  process_ = 0;
}

bool WaitUntilEnded(long pid, std::chrono::milliseconds limit) {
  const HANDLE process =
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return true;  // no such process any more
  // An ended process that someone still holds open, as EndedProcess does, can still be opened; the
  // wait then succeeds at once. A limit of 0 only looks.
  const bool ended =
      WaitForSingleObject(process, static_cast<DWORD>(limit.count())) ==
      WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// Unlike ProgramAside::KillOutright this does not wait for the end; a caller that needs that calls
// WaitUntilEnded next.
void KillOutright(long pid) {
  const HANDLE process =
      OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return;
  TerminateProcess(process, 137);
  CloseHandle(process);
}

// Windows has no fork, so a short run of quorvane-ini supplies the process. If it cannot be
// started, pid() stays 0.
EndedProcess::EndedProcess() {
  std::wstring application;
  std::wstring command;
  if (!Widen(CliPath(), &application) ||
      !Widen(WindowsCommandLine(CliPath(), {"--version"}), &command)) {
    return;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(application.c_str(), command.data(), nullptr, nullptr,
                     TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &info)) {
    CloseHandle(info.hThread);
    // Without a time limit: the number is handed out only after the process has really ended.
    WaitForSingleObject(info.hProcess, INFINITE);
    // Windows does not give a process number out again while a handle to that process is open, so
    // the handle is kept as long as this object lives.
    held_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    pid_ = static_cast<long>(info.dwProcessId);
  }
  CloseHandle(nul);
}

EndedProcess::~EndedProcess() {
  // From here on the system may use the number again.
  if (held_ != 0) CloseHandle(reinterpret_cast<HANDLE>(held_));
}

long ThisProcess() { return static_cast<long>(GetCurrentProcessId()); }

}  // namespace qv::test
