// d88info: shows what a D88 image file holds: its disks, the tracks of each
// disk with their sector IDs, one track's sector headers, and a warning line
// for each anomaly.
//
// Exit status: 0 when the image could be read (warnings included), 1 on a
// usage error, a file that cannot be read as an image or does not look like
// one, or a report that cannot be written.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d88/d88_image.h"
#include "inspector/report_scan.h"
#include "inspector/text_writer.h"

#ifndef D88_VERSION
#define D88_VERSION "unknown"
#endif

namespace {

const char kUsage[] = "usage: d88info [--disk N] [--track T] IMAGE\n";

const char kHelp[] =
    "Shows what a D88 floppy-disk image file holds.\n"
    "\n"
    "  d88info IMAGE              every disk, with one line per present track\n"
    "  d88info --disk N IMAGE     disk N only (counted from 0)\n"
    "  d88info --track T IMAGE    each sector header of track T of disk 0,\n"
    "                             or of the disk given with --disk\n"
    "  d88info --help | --version\n"
    "\n"
    "Anomalies are shown as lines that begin with \"warning: \".\n"
    "Exit status: 0 when the image could be read, 1 otherwise.\n";

int UsageError(const char* format, const char* detail) {
  std::fprintf(stderr, "d88info: ");
  std::fprintf(stderr, format, detail);
  std::fprintf(stderr, "\n%s", kUsage);
  return 1;
}

// Parses a whole non-negative decimal number below |limit|.
bool ParseIndex(const char* text, int limit, int* value) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed >= limit) return false;
  *value = static_cast<int>(parsed);
  return true;
}

int Fail(const char* path, const char* reason) {
  std::fprintf(stderr, "d88info: %s: %s\n", path, reason);
  return 1;
}

// Output that cannot be written is an error, whatever was being shown.
int WriteError(int error) {
  std::fprintf(stderr, "d88info: write error: %s\n", std::strerror(error));
  return 1;
}

// Writes |text| to standard output and flushes it; 0 or the write error's
// status.
int Show(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fflush(stdout) != 0) {
    return WriteError(errno != 0 ? errno : EIO);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ReportOptions options;
  const char* path = nullptr;
  const char* diskText = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Show(std::string(kUsage) + kHelp);
    if (arg == "--version") return Show(std::string("d88info ") + D88_VERSION + "\n");
    if (arg == "--disk" || arg == "--track") {
      if (i + 1 >= argc) return UsageError("%s needs a number", argv[i]);
      const char* value = argv[++i];
      if (arg == "--disk") {
        if (!ParseIndex(value, d88::kMaxDisks, &options.disk)) {
          return UsageError("--disk takes a disk number from 0 to 63, not '%s'", value);
        }
        diskText = value;
      } else if (!ParseIndex(value, d88::kMaxTracks, &options.track)) {
        return UsageError("--track takes a track index from 0 to 163, not '%s'", value);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '%s'", argv[i]);
    } else if (path != nullptr) {
      return UsageError("one image at a time: '%s' is one too many", argv[i]);
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) return UsageError("%s", "no image given");
  if (options.track >= 0 && options.disk < 0) options.disk = 0;

  struct stat info;
  if (stat(path, &info) != 0) return Fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail(path, "not a regular file");
  d88::D88Image image;
  errno = 0;
  if (!image.Open(path)) {
    return Fail(path, errno != 0 ? std::strerror(errno) : "cannot be opened");
  }
  if (image.GetDiskCount() == 0) {
    return Fail(path, "no disk image found: the file is shorter than a disk header");
  }
  if (options.disk >= image.GetDiskCount()) {
    std::fprintf(stderr, "d88info: %s: no disk %s: the file holds %d disk%s\n", path,
                 diskText, image.GetDiskCount(), image.GetDiskCount() == 1 ? "" : "s");
    return 1;
  }
  TextWriter writer(stdout);
  const ScanResult result =
      ScanImage(image, path, static_cast<int64_t>(info.st_size), options, &writer);
  if (writer.error() != 0) return WriteError(writer.error());
  return result.notD88 ? 1 : 0;
}
