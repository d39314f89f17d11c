// RunProgram and the scratch directories on Windows: the program is started
// with CreateProcessW, its standard output and standard error read through
// pipes by two threads.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace d88test {

namespace {

std::wstring Widen(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  }
  return wide;
}

// |arg| quoted as the C runtime splits a command line: backslashes are
// doubled only before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Reads |pipe| to its end into |sink|.
void Drain(HANDLE pipe, std::string* sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0)
    sink->append(buffer, got);
  CloseHandle(pipe);
}

}  // namespace

std::string NativePath(const std::string& path) {
  // Wine shows the Unix file system as drive Z:.
  if (path.empty() || path[0] != '/') return path;
  std::string native = "Z:" + path;
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const RunOptions& options) {
  RunResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return result;
  if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    CloseHandle(outRead);
    CloseHandle(outWrite);
    return result;
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  if (options.stdoutClosed) {
    CloseHandle(outRead);
    outRead = nullptr;
  }
  // A file as standard output, written from its start or appended to.
  HANDLE outFile = INVALID_HANDLE_VALUE;
  if (!options.stdoutPath.empty()) {
    outFile = CreateFileW(Widen(NativePath(options.stdoutPath)).c_str(),
                          options.stdoutAppend ? FILE_APPEND_DATA : GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outFile == INVALID_HANDLE_VALUE) {
      result.err =
          "cannot open " + options.stdoutPath + ": error " + std::to_string(GetLastError());
      CloseHandle(outRead);
      CloseHandle(outWrite);
      CloseHandle(errRead);
      CloseHandle(errWrite);
      CloseHandle(nothing);
      return result;
    }
  }

  std::wstring commandLine;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) commandLine += L' ';
    commandLine += Quoted(Widen(i == 0 ? NativePath(argv[0]) : argv[i]));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = outFile != INVALID_HANDLE_VALUE ? outFile : outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  const std::wstring program = Widen(NativePath(argv[0]));
  const std::wstring directory = Widen(NativePath(cwd));
  // Wine on a loaded machine now and then fails to start a process that
  // starts at once when asked again: a start is tried a few times, each
  // failure told in |err|, so that a test fails on the program, not on the
  // machine.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                             directory.c_str(), &startup, &process) != 0;
    if (!started) {
      result.err += "CreateProcessW failed: error " + std::to_string(GetLastError()) + "\n";
    }
  }
  if (started) result.err.clear();
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  CloseHandle(nothing);
  if (outFile != INVALID_HANDLE_VALUE) CloseHandle(outFile);
  if (!started) {
    if (outRead != nullptr) CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  if (options.whileRunning) options.whileRunning(static_cast<int>(process.dwProcessId));
  std::thread out;
  if (outRead != nullptr) out = std::thread(Drain, outRead, &result.out);
  std::thread err(Drain, errRead, &result.err);
  WaitForSingleObject(process.hProcess, INFINITE);
  if (out.joinable()) out.join();
  err.join();
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) {
    result.status = static_cast<int>(code);
  } else {
    result.err += "GetExitCodeProcess failed: error " + std::to_string(GetLastError());
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

long long PeakMemoryKiB(const std::vector<std::string>&, const std::string&, RunResult*) {
  return -1;
}

RunResult RunInTerminal(const std::vector<std::string>&, const std::string&) {
  RunResult result;
  result.status = kNoTerminal;
  return result;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  uint64_t seed = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt, seed = seed * 6364136223846793005u + 1) {
    const std::filesystem::path dir = base / ("d88test." + std::to_string(seed % 1000000007));
    std::error_code error;
    if (std::filesystem::create_directory(dir, error)) {
      path_ = dir.u8string();
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(path_))) {
    names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemWords(unsigned long error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::string text = std::filesystem::path(std::wstring(words, length)).u8string();
  LocalFree(words);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace d88test
