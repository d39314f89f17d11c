// The port layer on POSIX systems: Linux, macOS and the BSDs.

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "i18n/i18n.h"
#include "os/os.h"
#include "os/os_common.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace os {

namespace {

// The file descriptor of an OutputFile's handle.
int Descriptor(const OutputFile& file) { return static_cast<int>(file.handle); }

// The temporary file being written, for the signal handler: set while
// ReplaceFile runs, with its name complete before it is set.
OutputFile* volatile g_inFlight = nullptr;

void RemoveTemporaryAndStop(int signal) {
  OutputFile* file = g_inFlight;
  if (file != nullptr) unlink(file->temporary);
  // Ends the program by the same signal once the handler returns: the
  // signal stays blocked until then.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The signals that end a program by default and come from outside it. Not
// the ones that tell of a fault of the program itself (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT): those belong to the debugger
// and the sanitizers. SIGPIPE and SIGXFSZ are ignored; SIGKILL cannot be
// caught.
const int kEndingSignals[] = {
    SIGINT,    SIGHUP,    SIGTERM, SIGQUIT,  // the terminal, the session, kill
    SIGALRM,   SIGVTALRM, SIGPROF,           // the timers
    SIGXCPU,                                 // the CPU-time limit
    SIGUSR1,   SIGUSR2,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#if defined(SIGIO) && (!defined(SIGPOLL) || SIGIO != SIGPOLL)
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The signals that RemoveTemporaryAndStop handles, to hold back while the
// temporary file comes into being and g_inFlight learns of it.
sigset_t g_cleanupSignals;

// Holds back the signals of g_cleanupSignals while it exists.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld() { sigprocmask(SIG_BLOCK, &g_cleanupSignals, &before_); }
  ~CleanupSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Hands |signal| to RemoveTemporaryAndStop unless it was ignored at start.
void CatchUnlessIgnored(int signal) {
  struct sigaction now;
  if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction cleanup = {};
  cleanup.sa_handler = RemoveTemporaryAndStop;
  // No other signal's handler runs inside this one.
  sigfillset(&cleanup.sa_mask);
  if (sigaction(signal, &cleanup, nullptr) == 0) sigaddset(&g_cleanupSignals, signal);
}

// Whether two stats are of one file, by whatever name or link each was
// reached: the same device and inode.
bool SameIdentity(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool g_imageKnown = false;
struct stat g_image;

bool IsImage(const struct stat& info) { return g_imageKnown && SameIdentity(info, g_image); }

// Creates ".NAME." and a random part exclusively, with the permissions a
// new file gets (0666 less the umask). False with errno set.
bool CreateTemporary(const char* name, OutputFile* file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!NameTemporary(name, file)) {
      errno = ENAMETOOLONG;
      return false;
    }
    // A signal between the creation and g_inFlight would leave the file.
    CleanupSignalsHeld held;
    const int fd = open(file->temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->handle = fd;
      g_inFlight = file;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// iconv_open's value for no converter, which its interface defines as a
// pointer made from -1.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The Shift_JIS to UTF-8 converter, opened on first use and closed at exit.
class ShiftJisConverter {
 public:
  ShiftJisConverter() : cd_(iconv_open("UTF-8", "CP932")) {
    if (cd_ == kNoConverter) cd_ = iconv_open("UTF-8", "SHIFT_JIS");
  }
  ~ShiftJisConverter() {
    if (cd_ != kNoConverter) iconv_close(cd_);
  }
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

namespace {

// Which of descriptors 0, 1 and 2 the program was started with closed.
bool g_closedAtStart[3] = {false, false, false};

bool ClosedAtStart(std::FILE* stream) {
  const int fd = fileno(stream);
  return fd >= 0 && fd <= 2 && g_closedAtStart[fd];
}

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    g_closedAtStart[fd] = true;
    // The lowest free number: this one, as those below it are open. Where
    // the null device cannot be opened, the streams stay closed, and the
    // files the program opens are read only.
    const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

void UseBinaryStandardStreams() {}

std::FILE* OpenForReading(const char* path) {
  // O_NONBLOCK only for the open, which would otherwise wait for a FIFO's
  // writer; reads wait as usual.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* stream = nullptr;
  if (flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return stream;
}

int32_t ReadAt(std::FILE* stream, int64_t offset, uint8_t* dest, int32_t length) {
  const int fd = fileno(stream);
  int32_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, dest + done, static_cast<size_t>(length - done),
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<int32_t>(got);
  }
  return done;
}

namespace {

FileStatus StatusOf(int result, const struct stat& info) {
  FileStatus status;
  if (result != 0) {
    status.error = errno;
    return status;
  }
  status.exists = true;
  status.regular = S_ISREG(info.st_mode);
  status.directory = S_ISDIR(info.st_mode);
  status.size = static_cast<int64_t>(info.st_size);
  return status;
}

}  // namespace

FileStatus Examine(const char* path) {
  struct stat info;
  const int result = stat(path, &info);
  return StatusOf(result, info);
}

FileStatus ExamineOpen(std::FILE* stream) {
  if (stream == nullptr) return FileStatus();
  struct stat info;
  const int result = fstat(fileno(stream), &info);
  return StatusOf(result, info);
}

const char* LastPathPart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

std::string ErrorText(int error) { return std::strerror(error); }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool SameFile(std::FILE* one, std::FILE* other) {
  if (ClosedAtStart(one) || ClosedAtStart(other)) return false;
  struct stat first;
  struct stat second;
  return fstat(fileno(one), &first) == 0 && fstat(fileno(other), &second) == 0 &&
         SameIdentity(first, second);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool ShowsUnicode(std::FILE* stream) {
  if (!IsTerminal(stream)) return false;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool WriteText(std::FILE* stream, const char* text, size_t size) {
  errno = 0;
  return std::fwrite(text, 1, size, stream) == size && !std::ferror(stream);
}

bool Flush(std::FILE* stream) {
  errno = 0;
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

#ifdef __EMSCRIPTEN__
// In the browser the C library's converter knows an older Shift_JIS, without
// the characters that code page 932 adds and with other code points for some
// of the rest; the browser's own decoder knows code page 932's, the same as
// the converters of glibc and Windows, save that it also takes 0x80, which
// they do not. Writes the UTF-8 of |length| bytes at |bytes| into |out|
// with its NUL; gives its size, or -1 when they are no characters or |room|
// is too small.
EM_JS(int, BrowserShiftJisToUtf8, (const uint8_t* bytes, int length, char* out, int room), {
  const input = HEAPU8.subarray(bytes, bytes + length);
  if (input.indexOf(0x80) >= 0) return -1;
  let text;
  try {
    text = new TextDecoder('shift_jis', {fatal : true}).decode(input);
  } catch (notShiftJis) {
    return -1;
  }
  const size = lengthBytesUTF8(text);
  if (size + 1 > room) return -1;
  stringToUTF8(text, out, room);
  return size;
});

bool ShiftJisToUtf8(const uint8_t* bytes, size_t length, std::string* out) {
  if (length < 1 || length > 2) return false;
  char output[16];
  const int size = BrowserShiftJisToUtf8(bytes, static_cast<int>(length), output, sizeof(output));
  if (size < 0) return false;
  out->append(output, static_cast<size_t>(size));
  return true;
}
#else
bool ShiftJisToUtf8(const uint8_t* bytes, size_t length, std::string* out) {
  static ShiftJisConverter shiftJis;
  const iconv_t converter = shiftJis.get();
  if (converter == kNoConverter || length < 1 || length > 2) return false;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char input[2];
  std::memcpy(input, bytes, length);
  char output[16];
  char* in = input;
  char* outPtr = output;
  size_t inLeft = length;
  size_t outLeft = sizeof(output);
  if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return false;
  }
  out->append(output, static_cast<size_t>(outPtr - output));
  return true;
}
#endif

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void RemoveTemporaryOnInterrupt() {
  sigemptyset(&g_cleanupSignals);
  for (int signal : kEndingSignals) CatchUnlessIgnored(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) CatchUnlessIgnored(signal);
#endif
}

void NoteImageFile(std::FILE* image) {
  g_imageKnown = image != nullptr && fstat(fileno(image), &g_image) == 0;
}

bool MakeDirectory(const char* path, std::string* reason) {
  if (mkdir(path, 0777) == 0) return true;
  const int error = errno;
  struct stat own;
  if (error == EEXIST && lstat(path, &own) == 0) {
    if (S_ISDIR(own.st_mode)) return true;
    *reason = S_ISLNK(own.st_mode) ? "a symlink stands there, not a folder"
                                   : "a file stands there, not a folder";
    return false;
  }
  *reason = std::strerror(error);
  return false;
}

const char* RefusalToReplace(const char* name) {
  struct stat own;
  if (lstat(name, &own) != 0) return nullptr;  // nothing there yet
  if (S_ISREG(own.st_mode)) {
    if (IsImage(own)) return i18n::TrNoop("it is the image being read");
    // The test of a plain open for writing, by the effective user and
    // group: root may still write it, a read-only file system may not.
    if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
      return std::strerror(errno);
    }
    return nullptr;
  }
  if (!S_ISLNK(own.st_mode)) return i18n::TrNoop("not a regular file");
  // A symlink is replaced, not followed, unless it leads to the image.
  struct stat reached;
  if (stat(name, &reached) == 0 && IsImage(reached))
    return i18n::TrNoop("it is the image being read");
  return nullptr;
}

bool ReplaceFile(const char* name, const uint8_t* data, size_t size, OutputFile* file,
                 std::string* reason) {
  if (!CreateTemporary(name, file)) {
    *reason = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(Descriptor(*file), data, size);
  int error = errno;
  if (close(Descriptor(*file)) != 0 && ok) {
    ok = false;
    error = errno;
  }
  file->handle = -1;
  if (ok && std::rename(file->temporary, name) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(file->temporary);
    *reason = std::strerror(error != 0 ? error : EIO);
  }
  g_inFlight = nullptr;
  return ok;
}

}  // namespace os
