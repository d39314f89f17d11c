#include "extractor/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

bool g_imageKnown = false;
struct stat g_image;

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

void NoteImageFile(const char* path) {
  g_imageKnown = stat(path, &g_image) == 0;
}

const char* RefusalToReplace(const char* name) {
  struct stat reached;
  if (g_imageKnown && stat(name, &reached) == 0 && reached.st_dev == g_image.st_dev &&
      reached.st_ino == g_image.st_ino) {
    return "it is the image being read";
  }
  struct stat own;
  if (lstat(name, &own) != 0) return nullptr;  // nothing there yet
  if (S_ISREG(own.st_mode) || S_ISLNK(own.st_mode)) return nullptr;
  return "not a regular file";
}

bool ReplaceFile(const char* name, const uint8_t* data, size_t size, std::FILE** handle) {
  // A dot name with a random part: none of the cut names starts with a dot.
  std::string temporary = std::string(".") + name + ".XXXXXX";
  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) return false;
  bool ok = fchmod(fd, NewFileMode()) == 0;
  *handle = ok ? fdopen(fd, "wb") : nullptr;
  if (*handle == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  ok = std::fwrite(data, 1, size, *handle) == size;
  ok = std::fflush(*handle) == 0 && ok;
  int error = errno;
  if (std::fclose(*handle) != 0 && ok) {
    ok = false;
    error = errno;
  }
  *handle = nullptr;
  if (ok && std::rename(temporary.c_str(), name) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    errno = error;
  }
  return ok;
}
