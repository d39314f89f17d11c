// The port layer on Windows. Names and text are UTF-8 inside the programs
// and UTF-16 at the system's edge: the wide command line, _wfopen,
// CreateFileW, WriteConsoleW.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>

#include <cerrno>
#include <cstring>

#include "i18n/i18n.h"
#include "os/os.h"
#include "os/os_common.h"

// windows.h names a function of its own ReplaceFile.
#undef ReplaceFile

namespace os {

namespace {

std::wstring Widen(const char* text, int length = -1) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, length, &wide[0], size);
  if (length < 0) wide.resize(wide.size() - 1);  // the NUL
  return wide;
}

std::string Narrow(const wchar_t* text, int length = -1) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], size, nullptr, nullptr);
  if (length < 0) narrow.resize(narrow.size() - 1);
  return narrow;
}

// The C runtime gives a stream's HANDLE as an integer.
HANDLE HandleOf(std::FILE* stream) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// The system's words for a Windows error code, without the closing period
// and line end, as strerror gives them.
std::string SystemWords(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text = length > 0 ? Narrow(words, static_cast<int>(length)) : std::string();
  if (words != nullptr) LocalFree(words);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(error);
  return text;
}

// The system's words for a file that may not be written, kept for the
// program's run.
const char* AccessDenied() {
  static const std::string words = SystemWords(ERROR_ACCESS_DENIED);
  return words.c_str();
}

// Identity of a file: the volume's serial number and the file's index, the
// same for every name and hard link of it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};

bool IdentityOf(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

bool SameIdentity(const FileIdentity& one, const FileIdentity& other) {
  return one.volume == other.volume && one.indexHigh == other.indexHigh &&
         one.indexLow == other.indexLow;
}

bool g_imageKnown = false;
FileIdentity g_image;

// The temporary file being written, for the console's control handler,
// which runs on a thread of its own: its wide name, complete before the
// flag is set.
wchar_t g_inFlight[MAX_PATH];
volatile LONG g_inFlightSet = 0;

BOOL WINAPI RemoveTemporary(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // The file is open with FILE_SHARE_DELETE: it goes when the process
    // ends and its handle is closed.
    if (g_inFlightSet != 0) DeleteFileW(g_inFlight);
  }
  return FALSE;  // the default handler ends the process
}

// A write to a pipe whose reader has gone fails with one of three Windows
// errors, by how the pipe was closed; the C runtime takes some of them for
// an invalid argument. Each is a broken pipe, as on POSIX.
// Returns false, the result of the write.
bool BrokenPipeAsEpipe() {
  if (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE ||
      _doserrno == ERROR_PIPE_NOT_CONNECTED) {
    errno = EPIPE;
  }
  return false;
}

// A Windows error where an errno value is expected: its negative, which
// ErrorText gives in the system's own words. The C runtime words only the
// errors of its own small table, and any other as an invalid argument.
// Takes the error the C runtime kept from its last failed call, or |error|
// when that call failed before the system was asked.
int SystemErrorOr(int error) { return _doserrno != 0 ? -static_cast<int>(_doserrno) : error; }

// Whether the standard streams are consoles, asked of the system once for
// each: a console stays one, and the question is a system call (under Wine
// a round trip to its server) that a report would otherwise pay on every
// line. -1 until asked.
int8_t g_standardConsole[3] = {-1, -1, -1};

bool IsConsole(std::FILE* stream) {
  const int fd = _fileno(stream);
  DWORD mode = 0;
  if (fd < 0 || fd > 2) return GetConsoleMode(HandleOf(stream), &mode) != 0;
  if (g_standardConsole[fd] < 0) {
    g_standardConsole[fd] = GetConsoleMode(HandleOf(stream), &mode) != 0 ? 1 : 0;
  }
  return g_standardConsole[fd] == 1;
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

namespace {

// Which of descriptors 0, 1 and 2 the program was started with no handle
// for.
bool g_closedAtStart[3] = {false, false, false};

bool ClosedAtStart(std::FILE* stream) {
  const int fd = _fileno(stream);
  return fd < 0 || (fd <= 2 && g_closedAtStart[fd]);
}

}  // namespace

void OpenStandardDescriptors() {
  // The C runtime keeps the numbers 0, 1 and 2 for the standard streams
  // even when the program has no handle for one, so that no file takes
  // them: only which ones have none is noted.
  const DWORD kinds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE handle = GetStdHandle(kinds[fd]);
    g_closedAtStart[fd] = handle == nullptr || handle == INVALID_HANDLE_VALUE;
  }
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* OpenForReading(const char* path) {
  _doserrno = 0;
  std::FILE* stream = _wfopen(Widen(path).c_str(), L"rb");
  if (stream == nullptr) errno = SystemErrorOr(errno);
  return stream;
}

int32_t ReadAt(std::FILE* stream, int64_t offset, uint8_t* dest, int32_t length) {
  const HANDLE handle = HandleOf(stream);
  int32_t done = 0;
  while (done < length) {
    OVERLAPPED at = {};
    const uint64_t where = static_cast<uint64_t>(offset + done);
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, dest + done, static_cast<DWORD>(length - done), &got, &at) || got == 0) {
      break;  // ERROR_HANDLE_EOF past the end
    }
    done += static_cast<int32_t>(got);
  }
  return done;
}

FileStatus Examine(const char* path) {
  FileStatus status;
  const std::wstring wide = Widen(path);
  struct _stat64 info;
  if (_wstat64(wide.c_str(), &info) != 0) {
    // The C runtime keeps no system error for a name it cannot examine:
    // the system is asked why.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    status.error = errno;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) {
      status.error = -static_cast<int>(GetLastError());
    }
    return status;
  }
  status.exists = true;
  status.regular = (info.st_mode & _S_IFMT) == _S_IFREG;
  status.directory = (info.st_mode & _S_IFMT) == _S_IFDIR;
  status.size = static_cast<int64_t>(info.st_size);
  return status;
}

FileStatus ExamineOpen(std::FILE* stream) {
  FileStatus status;
  if (stream == nullptr) return status;
  const HANDLE handle = HandleOf(stream);
  BY_HANDLE_FILE_INFORMATION info;
  // A console, NUL, COM1 or a pipe is a character or pipe device, and
  // knows no file information.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    status.exists = true;
    return status;
  }
  status.exists = true;
  status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.regular = !status.directory;
  status.size =
      static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
  return status;
}

const char* LastPathPart(const char* path) {
  const char* part = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
  }
  return part;
}

std::string ErrorText(int error) {
  return error < 0 ? SystemWords(static_cast<DWORD>(-error)) : std::strerror(error);
}

bool IsTerminal(std::FILE* stream) { return IsConsole(stream); }

bool ShowsUnicode(std::FILE* stream) { return IsConsole(stream); }

bool SameFile(std::FILE* one, std::FILE* other) {
  if (ClosedAtStart(one) || ClosedAtStart(other)) return false;
  FileIdentity first;
  FileIdentity second;
  return IdentityOf(HandleOf(one), &first) && IdentityOf(HandleOf(other), &second) &&
         SameIdentity(first, second);
}

void IgnoreFileSizeSignal() {}

bool WriteText(std::FILE* stream, const char* text, size_t size) {
  errno = 0;
  _doserrno = 0;
  if (!IsConsole(stream)) {
    if (std::fwrite(text, 1, size, stream) == size && !std::ferror(stream)) return true;
    return BrokenPipeAsEpipe();
  }
  if (std::fflush(stream) != 0) return BrokenPipeAsEpipe();
  const std::wstring wide = Widen(text, static_cast<int>(size));
  const wchar_t* at = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(HandleOf(stream), at, left, &written, nullptr) || written == 0) {
      errno = EIO;
      return false;
    }
    at += written;
    left -= written;
  }
  return true;
}

bool Flush(std::FILE* stream) {
  errno = 0;
  _doserrno = 0;
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return true;
  return BrokenPipeAsEpipe();
}

bool ShiftJisToUtf8(const uint8_t* bytes, size_t length, std::string* out) {
  if (length < 1 || length > 2) return false;
  wchar_t wide[4];
  const int count =
      MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                          static_cast<int>(length), wide, 4);
  // One character: one UTF-16 unit, as every character of code page 932 is.
  if (count != 1) return false;
  out->append(Narrow(wide, 1));
  return true;
}

void IgnoreWriteSignals() {}

void RemoveTemporaryOnInterrupt() { SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

void NoteImageFile(std::FILE* image) {
  g_imageKnown = image != nullptr && IdentityOf(HandleOf(image), &g_image);
}

bool MakeDirectory(const char* path, std::string* reason) {
  const std::wstring wide = Widen(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folder && !link) return true;
    *reason = link ? "a link stands there, not a folder" : "a file stands there, not a folder";
    return false;
  }
  *reason = SystemWords(error);
  return false;
}

const char* RefusalToReplace(const char* name) {
  const std::wstring wide = Widen(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;  // nothing there yet
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return i18n::TrNoop("not a regular file");
  // A read-only file refuses to be opened for writing; a symlink is
  // replaced whatever its target is.
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  if (!g_imageKnown) return readOnly ? AccessDenied() : nullptr;
  const HANDLE handle =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return readOnly ? AccessDenied() : nullptr;
  FileIdentity identity;
  const bool same = IdentityOf(handle, &identity) && SameIdentity(identity, g_image);
  CloseHandle(handle);
  if (same) return i18n::TrNoop("it is the image being read");
  return readOnly ? AccessDenied() : nullptr;
}

bool ReplaceFile(const char* name, const uint8_t* data, size_t size, OutputFile* file,
                 std::string* reason) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring temporary;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    if (!NameTemporary(name, file)) {
      *reason = SystemWords(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    temporary = Widen(file->temporary);
    if (temporary.size() >= MAX_PATH) break;
    std::memcpy(g_inFlight, temporary.c_str(), (temporary.size() + 1) * sizeof(wchar_t));
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    *reason = SystemWords(GetLastError());
    return false;
  }
  InterlockedExchange(&g_inFlightSet, 1);
  file->handle = reinterpret_cast<intptr_t>(handle);
  DWORD error = 0;
  for (size_t done = 0; done < size && error == 0;) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(size - done > 1u << 30 ? 1u << 30 : size - done);
    if (!WriteFile(handle, data + done, chunk, &written, nullptr) || written == 0) {
      error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    }
    done += written;
  }
  if (error == 0 && !FlushFileBuffers(handle)) error = GetLastError();
  if (!CloseHandle(handle) && error == 0) error = GetLastError();
  file->handle = -1;
  if (error == 0 && !MoveFileExW(temporary.c_str(), Widen(name).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    *reason = SystemWords(error);
  }
  InterlockedExchange(&g_inFlightSet, 0);
  return error == 0;
}

}  // namespace os
