// Runs a program of this project as a user would, with its standard output
// and standard error read through pipes, and gives scratch directories.

#ifndef TESTS_RUN_PROGRAM_H_
#define TESTS_RUN_PROGRAM_H_

#include <functional>
#include <string>
#include <vector>

namespace d88test {

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string stdoutPath;        // "": standard output through a pipe;
                                 // else that file, written from its start
  bool stdoutAppend = false;     // stdoutPath opened to append, as >> does
  bool stdoutClosed = false;     // standard output a pipe whose reader has gone
  long long fileSizeLimit = -1;  // -1: none; else RLIMIT_FSIZE in bytes
  long long memoryLimit = -1;    // POSIX. -1: none; else RLIMIT_AS in bytes
  std::vector<int> ignored;      // signals the program starts with ignored
  // POSIX. Standard input a pipe that holds |stdinBytes| (at most 64 KiB)
  // and then ends, instead of none.
  bool stdinPipe = false;
  std::string stdinBytes;
  // POSIX. Descriptors among 0, 1 and 2 that the program starts with
  // closed, as a shell's >&- leaves them.
  std::vector<int> closedDescriptors;
  // POSIX, as root: the user and group the program runs as, with no other
  // groups; -1: as this process. The status is 127 when that is refused.
  int user = -1;
  int group = -1;
  // POSIX. > 0: the program is killed by SIGKILL once it has run this long,
  // so that a program that waits for ever fails its test instead of
  // hanging it.
  int timeoutSeconds = 0;
  // Called once the program runs, with its process ID.
  std::function<void(int pid)> whileRunning;
};

// Runs |argv| (argv[0] is the program's path and the name it is given) in
// directory |cwd| with no standard input. A program ended by a signal
// leaves no core file.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const RunOptions& options = {});

// Runs |argv| as RunProgram does, and gives the most memory it held in
// KiB, measured by /usr/bin/time (a forked child's own count would include
// the memory of this process); -1 where that is not to be had.
long long PeakMemoryKiB(const std::vector<std::string>& argv, const std::string& cwd,
                        RunResult* result);

// Runs |argv| with standard output and standard error on a new terminal
// whose locale is |locale| (LC_ALL), and returns what the terminal showed;
// status kNoTerminal where the system gives no terminal.
constexpr int kNoTerminal = -2;
RunResult RunInTerminal(const std::vector<std::string>& argv, const std::string& locale);

// |path| as the system's file functions take it: on Wine a Unix path
// ("/work/...") is one on drive Z:; elsewhere |path| as it is.
std::string NativePath(const std::string& path);

#ifdef _WIN32
// The system's words for Windows error |error|, without the final period
// and line end: the words both programs give for it.
std::string SystemWords(unsigned long error);
#endif

// The number of times |part| occurs in |text|, overlaps included.
size_t CountOf(const std::string& text, const std::string& part);

// A fresh directory, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

}  // namespace d88test

#endif  // TESTS_RUN_PROGRAM_H_
