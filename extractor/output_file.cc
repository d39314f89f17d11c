#include "extractor/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

bool g_imageKnown = false;
struct stat g_imageFile;

// The temporary file being written, so that an interrupted run removes it.
char g_temporary[64];

void RemoveTemporaryAndStop(int signal) {
  if (g_temporary[0] != '\0') unlink(g_temporary);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The permissions a newly created file gets: 0666 less the umask.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

void NoteImageFile(const char* path) { g_imageKnown = stat(path, &g_imageFile) == 0; }

void RemoveTemporaryOnInterrupt() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemoveTemporaryAndStop);
}

const char* RefusalToReplace(const char* name) {
  struct stat reached;
  if (g_imageKnown && stat(name, &reached) == 0 && reached.st_dev == g_imageFile.st_dev &&
      reached.st_ino == g_imageFile.st_ino) {
    return "it is the image being read";
  }
  struct stat own;
  if (lstat(name, &own) != 0) return nullptr;  // nothing there yet
  if (S_ISREG(own.st_mode) || S_ISLNK(own.st_mode)) return nullptr;
  return "not a regular file";
}

bool ReplaceFile(const char* name, const uint8_t* data, size_t size, std::FILE** handle) {
  // A dot name with a random part: none of the cut names starts with a dot.
  const std::string temporary = std::string(".") + name + ".XXXXXX";
  if (temporary.size() >= sizeof(g_temporary)) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
  const int fd = mkstemp(g_temporary);
  if (fd < 0) {
    g_temporary[0] = '\0';
    return false;
  }
  // Each step runs only when the ones before succeeded; |error| keeps the
  // errno of the first that failed.
  bool ok = fchmod(fd, NewFileMode()) == 0 && (*handle = fdopen(fd, "wb")) != nullptr;
  int error = errno;
  if (!ok) {
    close(fd);
  } else {
    ok = std::fwrite(data, 1, size, *handle) == size && std::fflush(*handle) == 0;
    error = errno;
    if (std::fclose(*handle) != 0 && ok) {
      ok = false;
      error = errno;
    }
    *handle = nullptr;
    if (ok && std::rename(g_temporary, name) != 0) {
      ok = false;
      error = errno;
    }
  }
  if (!ok) unlink(g_temporary);
  g_temporary[0] = '\0';
  errno = error;
  return ok;
}
