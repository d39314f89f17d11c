// The floor of d88cut's job: what any program that does it must do at the
// least. It reads the image once through a buffer of the reader's size and
// writes twenty files of the cut sizes, each to a new temporary file that
// is then renamed over its name, with the same progress lines. It reads no
// sector headers, so its files hold the image's first bytes, not the cuts.
// Given names and sizes, it writes those files instead, the floor of
// d88cut --files, which follows no directory or chain either.
//
//   floor IMAGE [NAME SIZE]...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Cut {
  const char* name;
  int length;
};

constexpr Cut kCuts[] = {
    {"BIOS", 4088},  {"FMDRV", 3254}, {"FMDRV2", 3074}, {"CSM", 3308},  {"MUS00", 994},
    {"MUS02", 512},  {"MUS03", 768},  {"MUS04", 512},   {"MUS05", 512}, {"MUS06", 1382},
    {"MUS07", 2748}, {"MUS08", 2748}, {"MUS09", 1024},  {"MUS10", 768}, {"MUS11", 1280},
    {"MUS12", 768},  {"MUS13", 1080}, {"MUS14", 2310},  {"MUS01", 512}, {"ADPCM", 65500},
};

unsigned char g_image[2 << 20];

// Writes the first |length| bytes of the image as |name| through a
// temporary file and a rename, after its progress line; false on a fault.
bool WriteCut(const char* name, long length) {
  std::printf("cutting ... %s\n", name);
  const std::string temporary = std::string(".") + name + "." + std::to_string(getpid());
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return out >= 0 && write(out, g_image, static_cast<size_t>(length)) == length &&
         close(out) == 0 && rename(temporary.c_str(), name) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) return 1;
  const int in = open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  constexpr size_t kBuffer = 16384;
  size_t size = 0;
  for (ssize_t got;
       size + kBuffer <= sizeof(g_image) && (got = read(in, g_image + size, kBuffer)) > 0;) {
    size += static_cast<size_t>(got);
  }
  close(in);
  int status = 0;
  if (argc > 2) {
    for (int i = 2; i + 1 < argc; i += 2) {
      const long length = std::atol(argv[i + 1]);
      if (length < 0 || static_cast<size_t>(length) > size) return 1;
      if (!WriteCut(argv[i], length)) status = 2;
    }
    return std::fflush(stdout) == 0 ? status : 2;
  }
  if (size < 65500) return 1;
  for (const Cut& cut : kCuts) {
    if (!WriteCut(cut.name, cut.length)) status = 2;
  }
  return std::fflush(stdout) == 0 ? status : 2;
}
