// A stand-in emulator for the tests, built for every platform. It does what
// the file beside it, named after it with ".script" added (mame.exe.script
// for mame.exe), tells it, line by line:
//
//   WHEN COMMAND [ARGUMENT]
//
// WHEN is the first argument the emulator must have been given for the line
// to count (such as -listinfo), or * for any. The commands:
//
//   log FILE   append the arguments, separated by spaces, and a line feed
//   args FILE  append each argument in square brackets, then a line feed
//   out FILE   copy FILE to standard output
//   err TEXT   TEXT and a line feed on standard error; $1 is the first
//              argument
//   errout FILE  copy FILE to standard error
//   exit N     end with exit status N
//   hang       wait for an hour
//   trickle MS a line on standard output every MS milliseconds, for an
//              hour or until a write fails
//   sleep MS   wait MS milliseconds
//   rmtree DIR remove the folder DIR and all in it
//   waitfor F  wait until the file F exists (at most a minute)
//   crash      end abnormally (abort)
//   linger     start a copy of itself with the one argument -linger, which
//              shares its standard output and error, and go on without
//              waiting for it
//   pid FILE   append its process number and a line feed
//   ignore     from here on, ignore what asks a program to end from outside
//              but cannot force it: on POSIX SIGTERM, SIGINT, SIGHUP,
//              SIGQUIT and SIGPIPE (a write to a closed pipe then fails), on
//              Windows Ctrl-C and Ctrl-Break
//
// After the last line it ends with exit status 0.
//
// Asked for -version by a script with no line of its own for -version, it
// answers a version built from its script and the files the script copies
// out (a changed script is another emulator build), and does nothing else.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

#include "platform/console.h"
#include "platform/paths.h"

namespace {

// File names in the script are UTF-8, whatever the system's code page.
std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

// Appends `text` to the file. Two emulators of one run (the listing and
// the option list) may log at the same moment, and an append is not one
// step on every system: a folder beside the file, which only one of them
// can make at a time, keeps their lines whole.
void Append(const std::string& path, const std::string& text) {
  const std::filesystem::path lock = FromUtf8(path + ".lock");
  std::error_code error;
  for (int tries = 0;
       !std::filesystem::create_directory(lock, error) && tries < 5000;
       ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::app);
    out << text;
  }
  std::filesystem::remove(lock, error);
}

// Starts `self` with the one argument -linger, sharing this program's
// standard output and error; does not wait for it.
bool Linger(const std::string& self) {
#ifdef _WIN32
  std::wstring path;
  path.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, self.c_str(), -1, nullptr, 0)));
  MultiByteToWideChar(CP_UTF8, 0, self.c_str(), -1, path.data(),
                      static_cast<int>(path.size()));
  path.resize(path.size() - 1);
  std::wstring command = L"\"" + path + L"\" -linger";
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT,
                         HANDLE_FLAG_INHERIT);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
#else
  std::string argument = "-linger";
  char* argv[] = {const_cast<char*>(self.c_str()), argument.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0;
#endif
}

long ProcessNumber() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

void IgnoreRequestsToEnd() {
#ifdef _WIN32
  SetConsoleCtrlHandler(nullptr, TRUE);
#else
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
    std::signal(signal, SIG_IGN);
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments as UTF-8, on Windows too.
  std::vector<std::string> args = qv::ProgramArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  const std::string first = args.empty() ? "" : args[0];
  const std::string self = qv::RunningExecutablePath();
  std::ifstream script(FromUtf8(self + ".script"), std::ios::binary);
  if (!script) {
    std::cerr << "fake emulator: no script beside " << self << '\n';
    return 99;
  }
  std::string line;
  if (first == "-version") {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&hash](const std::string& bytes) {
      for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
      }
    };
    bool own_lines = false;
    while (std::getline(script, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      add(line);
      std::istringstream fields(line);
      std::string when;
      std::string command;
      std::string argument;
      fields >> when >> command;
      std::getline(fields >> std::ws, argument);
      if (when == "-version") own_lines = true;
      if (command == "out" || command == "errout") {
        std::ifstream file(FromUtf8(argument), std::ios::binary);
        add(std::string(std::istreambuf_iterator<char>(file), {}));
      }
    }
    if (!own_lines) {
      std::cout << "0.999 (stand-in " << std::hex << hash << ")\n";
      return 0;
    }
    script.clear();
    script.seekg(0);
  }
  while (std::getline(script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string when;
    std::string command;
    fields >> when >> command;
    if (when.empty() || when[0] == '#') continue;
    if (when != "*" && when != first) continue;
    std::string argument;
    std::getline(fields >> std::ws, argument);
    if (command == "log") {
      Append(argument, Joined(args) + "\n");
    } else if (command == "args") {
      std::string text;
      for (const std::string& a : args) text += "[" + a + "]";
      Append(argument, text + "\n");
    } else if (command == "out") {
      std::ifstream in(FromUtf8(argument), std::ios::binary);
      std::cout << in.rdbuf();
      std::cout.flush();
    } else if (command == "errout") {
      std::ifstream in(FromUtf8(argument), std::ios::binary);
      std::cerr << in.rdbuf();
      std::cerr.flush();
    } else if (command == "err") {
      for (std::size_t at; (at = argument.find("$1")) != std::string::npos;) {
        argument.replace(at, 2, first);
      }
      std::cerr << argument << '\n';
    } else if (command == "exit") {
      std::cout.flush();
      return std::atoi(argument.c_str());
    } else if (command == "sleep") {
      std::cout.flush();
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::atoi(argument.c_str())));
    } else if (command == "rmtree") {
      std::error_code ignored;
      std::filesystem::remove_all(FromUtf8(argument), ignored);
    } else if (command == "waitfor") {
      std::cout.flush();
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::minutes(1);
      std::error_code ignored;
      while (!std::filesystem::exists(FromUtf8(argument), ignored) &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (command == "hang") {
      std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (command == "trickle") {
      const auto every = std::chrono::milliseconds(std::atoi(argument.c_str()));
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::hours(1);
      while (std::chrono::steady_clock::now() < until &&
             (std::cout << "trickle\n").flush()) {
        std::this_thread::sleep_for(every);
      }
      return 98;
    } else if (command == "linger") {
      std::cout.flush();
      if (!Linger(self)) {
        std::cerr << "fake emulator: cannot start a copy of itself\n";
        return 97;
      }
    } else if (command == "pid") {
      Append(argument, std::to_string(ProcessNumber()) + "\n");
    } else if (command == "ignore") {
      IgnoreRequestsToEnd();
    } else if (command == "crash") {
      std::cout.flush();
      std::abort();
    } else {
      std::cerr << "fake emulator: unknown command: " << line << '\n';
      return 98;
    }
  }
  return 0;
}
