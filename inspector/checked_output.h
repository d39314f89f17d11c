// A stream of UTF-8 text that keeps the first write error: after it nothing
// more is written, and the error is told once at the end.

#ifndef INSPECTOR_CHECKED_OUTPUT_H_
#define INSPECTOR_CHECKED_OUTPUT_H_

#include <cerrno>
#include <cstdio>
#include <string>

#include "os/os.h"

namespace inspector {

class CheckedOutput {
 public:
  explicit CheckedOutput(std::FILE* out) : out_(out) {}

  void Write(const std::string& text) {
    if (error_ == 0 && !os::WriteText(out_, text.data(), text.size())) Fail();
  }

  void Flush() {
    if (error_ == 0 && !os::Flush(out_)) Fail();
  }

  // The errno of the first write or flush that failed, 0 when all went out.
  int error() const { return error_; }

 private:
  void Fail() { error_ = errno != 0 ? errno : EIO; }

  std::FILE* out_;
  int error_ = 0;
};

}  // namespace inspector

#endif  // INSPECTOR_CHECKED_OUTPUT_H_
