#include "tests/support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace d88test {

namespace {

// |argv| as execv takes it, pointing into the strings.
std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const RunOptions& options) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) return result;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  int inPipe[2] = {-1, -1};
  if (options.stdinPipe) {
    // Filled and closed before the start: the bytes wait in the pipe.
    if (pipe(inPipe) != 0) return result;
    const std::string& bytes = options.stdinBytes;
    const bool whole =
        write(inPipe[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(inPipe[1]);
    if (!whole) {
      close(inPipe[0]);
      return result;
    }
  }
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args = ArgPointers(argv);
    if (options.stdinPipe) {
      dup2(inPipe[0], 0);
      close(inPipe[0]);
    } else {
      const int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
    }
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Signals as a shell leaves them, then those asked to be ignored.
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
    for (int signal : options.ignored) std::signal(signal, SIG_IGN);
    if (options.stdoutPath.empty()) {
      dup2(outPipe[1], 1);
    } else {
      const int out =
          open(options.stdoutPath.c_str(), O_WRONLY | (options.stdoutAppend ? O_APPEND : 0));
      if (out < 0) _exit(127);
      dup2(out, 1);
    }
    dup2(errPipe[1], 2);
    if (options.fileSizeLimit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(options.fileSizeLimit),
                            static_cast<rlim_t>(options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.memoryLimit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(options.memoryLimit),
                            static_cast<rlim_t>(options.memoryLimit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    for (int fd : options.closedDescriptors) close(fd);
    if (options.user >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.group)) != 0 ||
         setuid(static_cast<uid_t>(options.user)) != 0)) {
      _exit(127);
    }
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  if (inPipe[0] >= 0) close(inPipe[0]);
  if (options.stdoutClosed) {
    close(outPipe[0]);
    outPipe[0] = -1;
  }
  if (options.whileRunning && pid > 0) options.whileRunning(pid);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  if (fds[0].fd < 0) --open;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool killed = false;
  while (open > 0) {
    int wait = -1;
    if (options.timeoutSeconds > 0 && !killed) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0) break;
    if (ready == 0) {
      if (pid > 0) kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  return result;
}

long long PeakMemoryKiB(const std::vector<std::string>& argv, const std::string& cwd,
                        RunResult* result) {
  const char kTime[] = "/usr/bin/time";
  if (access(kTime, X_OK) != 0) return -1;
  TempDir scratch;
  const std::string report = scratch.File("peak");
  std::vector<std::string> timed = {kTime, "-f", "%M", "-o", report};
  timed.insert(timed.end(), argv.begin(), argv.end());
  *result = RunProgram(timed, cwd);
  std::FILE* in = std::fopen(report.c_str(), "r");
  if (in == nullptr) return -1;
  long long kib = -1;
  if (std::fscanf(in, "%lld", &kib) != 1) kib = -1;
  std::fclose(in);
  return kib;
}

RunResult RunInTerminal(const std::vector<std::string>& argv, const std::string& locale) {
  RunResult result;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid < 0) {
    result.status = kNoTerminal;
    return result;
  }
  if (pid == 0) {
    std::vector<char*> args = ArgPointers(argv);
    setenv("LC_ALL", locale.c_str(), 1);
    execv(args[0], args.data());
    _exit(127);
  }
  char buffer[4096];
  ssize_t n;
  // Reading ends with EIO once the program has exited and closed its side.
  while ((n = read(terminal, buffer, sizeof(buffer))) > 0) {
    result.out.append(buffer, static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

std::string NativePath(const std::string& path) { return path; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "d88test.XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace d88test
