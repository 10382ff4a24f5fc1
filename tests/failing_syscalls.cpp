/*
 * Runs a test's body in a forked child, after a step that restricts the child alone: a seccomp
 * filter or a lowered limit on open files. The fork is needed because an installed filter cannot
 * be taken off again. The body's string comes back through a pipe, and the exit status tells a
 * failed preparation from a body that did not finish.
 */
#include "failing_syscalls.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qv::test {

std::vector<long> StatCalls() {
  // Which of these numbers exist depends on the processor architecture, so each is taken if the
  // headers define it.
  return {
#ifdef __NR_fstat
      __NR_fstat,
#endif
#ifdef __NR_fstat64
      __NR_fstat64,
#endif
#ifdef __NR_newfstatat
      __NR_newfstatat,
#endif
#ifdef __NR_fstatat64
      __NR_fstatat64,
#endif
#ifdef __NR_statx
      __NR_statx,
#endif
  };
}

std::vector<long> FlushCalls() {
  return {__NR_syncfs, __NR_fsync, __NR_fdatasync, __NR_sync};
}

namespace {

// Installs a filter in this process: each of `calls` fails with
// `error_number`, everything else goes through.
bool FailCalls(const std::vector<long>& calls, int error_number) {
  std::vector<sock_filter> program;
  program.push_back(
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)));
  for (const long call : calls) {
    // On a match the next instruction returns the error; otherwise one instruction is skipped, to
    // the next comparison. Two calls give 1 + 2 * 2 + 1 = 6 instructions.
    program.push_back(
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1));
    program.push_back(
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO |
                     (static_cast<unsigned>(error_number) & SECCOMP_RET_DATA)));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog filter{};
  filter.len = static_cast<unsigned short>(program.size());
  filter.filter = program.data();
  // An unprivileged process may install a filter after giving up new privileges, so this comes
  // first.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

constexpr int kNoFilter = 3;

void WriteAll(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Forks; in the child `prepare` runs (false: this system cannot do what
// the test needs), then `body`, whose answer comes back.
ChildResult RunInChild(const std::function<bool()>& prepare,
                       const std::function<std::string()>& body) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    // _exit leaves out the exit handlers and the stdio buffers inherited from the parent, which
    // would otherwise be run or written twice.
    if (!prepare()) _exit(kNoFilter);
    WriteAll(fds[1], body());
    _exit(0);
  }
  // While the parent held its own write end open, read would never report the end.
  close(fds[1]);
  char buffer[4096];
  // The pipe is emptied before waitpid: a child with more output than the pipe holds would block
  // in write and never exit.
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const bool exited = WIFEXITED(status);
  // A child ended by a signal counts as supported but not as ended normally.
  result.supported = !(exited && WEXITSTATUS(status) == kNoFilter);
  result.ended_normally = exited && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace

ChildResult RunWithFailingCalls(const std::vector<long>& calls,
                                int error_number,
                                const std::function<std::string()>& body) {
  return RunInChild([&] { return FailCalls(calls, error_number); }, body);
}

ChildResult RunWithOpenFilesLimit(std::uint64_t limit,
                                  const std::function<std::string()>& body) {
  return RunInChild(
      [limit] {
        const rlimit lowered{static_cast<rlim_t>(limit),
                             static_cast<rlim_t>(limit)};
        return setrlimit(RLIMIT_NOFILE, &lowered) == 0;
      },
      body);
}

}  // namespace qv::test
