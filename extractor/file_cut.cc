#include "extractor/file_cut.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "extractor/cut_list.h"
#include "fs/file_system.h"
#include "fs/file_words.h"
#include "i18n/i18n.h"
#include "os/os.h"

namespace filecut {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = Lower(c);
  return folded;
}

void AppendEscape(std::string* out, uint8_t byte) {
  char escape[4];
  std::snprintf(escape, sizeof(escape), "%%%02X", byte);
  *out += escape;
}

// The names Windows keeps for devices, in any case and with any extension.
bool ReservedOnWindows(const std::string& name) {
  const std::string base = Folded(name.substr(0, name.find('.')));
  static const char* const kDevices[] = {"con", "prn", "aux", "nul"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// A pattern matches a path, its last name, or the path of a folder above
// it.
bool Selects(const char* pattern, const std::string& path, bool foldCase) {
  if (MatchName(pattern, path.c_str(), foldCase)) return true;
  const size_t slash = path.rfind('/');
  if (std::strchr(pattern, '/') == nullptr && slash != std::string::npos &&
      MatchName(pattern, path.c_str() + slash + 1, foldCase)) {
    return true;
  }
  for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
    if (MatchName(pattern, path.substr(0, at).c_str(), foldCase)) return true;
  }
  return false;
}

// One cut by the directory: the names written so far, by their folded
// spelling, and the folders made.
class Cutter {
 public:
  Cutter(const std::vector<std::string>& patterns, bool foldCase)
      : patterns(patterns), used(patterns.size(), false), foldCase(foldCase) {}

  // Cuts or makes |entry|; false when it was not cut whole.
  bool Take(const d88fs::FileEntry& entry, const d88fs::Pieces& pieces);

  // Tells each pattern that named nothing; false when there was one.
  bool TellUnused();

 private:
  bool Selected(const std::string& shown);
  // The spelling under which |entry| is written, its folder's as made;
  // false with the reason when it cannot be.
  bool OutputName(const d88fs::FileEntry& entry, std::string* name, std::string* reason);
  bool MakeFolders(const std::string& name, std::string* reason);

  const std::vector<std::string>& patterns;
  std::vector<bool> used;
  const bool foldCase;
  std::set<std::string> taken;                 // folded output names
  std::map<std::string, std::string> folders;  // a folder's shown path: its output name
  std::set<std::string> made;                  // folders made or found
  std::vector<uint8_t> bytes;                  // the file at hand
};

bool Cutter::Selected(const std::string& shown) {
  if (patterns.empty()) return true;
  bool selected = false;
  for (size_t k = 0; k < patterns.size(); ++k) {
    if (Selects(patterns[k].c_str(), shown, foldCase)) {
      used[k] = true;
      selected = true;
    }
  }
  return selected;
}

bool Cutter::OutputName(const d88fs::FileEntry& entry, std::string* name, std::string* reason) {
  std::vector<std::string> parent = entry.path;
  parent.pop_back();
  std::string folder;
  if (!parent.empty()) {
    const auto found = folders.find(d88fs::ShowPath(parent));
    if (found == folders.end()) {
      *reason = i18n::Tr("its folder was not made");
      return false;
    }
    folder = found->second + "/";
  }
  bool changed = false;
  const std::string safe = SafeName(entry.path.back(), &changed);
  std::string candidate = folder + safe;
  // Two names that fold to one are both kept: the later one gets ~2, ~3,
  // ... before its extension.
  for (int k = 2; taken.count(Folded(candidate)) != 0; ++k) {
    const size_t dot = safe.rfind('.');
    const size_t at = dot == std::string::npos || dot == 0 ? safe.size() : dot;
    candidate = folder + safe.substr(0, at) + "~" + std::to_string(k) + safe.substr(at);
  }
  if (candidate.size() + 9 > sizeof(os::OutputFile::temporary)) {
    *reason = i18n::Tr("its name is too long");
    return false;
  }
  taken.insert(Folded(candidate));
  *name = candidate;
  return true;
}

bool Cutter::MakeFolders(const std::string& name, std::string* reason) {
  for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1)) {
    const std::string folder = name.substr(0, at);
    if (made.count(folder) != 0) continue;
    if (!os::MakeDirectory(folder.c_str(), reason)) {
      // Translators: {1} is the folder's name, {2} the system's words.
      *reason = i18n::Tr("cannot make folder {1}: {2}", {os::EscapeName(folder.c_str()), *reason});
      return false;
    }
    made.insert(folder);
  }
  return true;
}

bool Cutter::Take(const d88fs::FileEntry& entry, const d88fs::Pieces& pieces) {
  const std::string shown = d88fs::ShowPath(entry.path);
  if (entry.path.empty()) {  // the root itself, damaged
    FlushProgress();
    os::Message("%s\n", i18n::Tr("{1}: the root folder could only be read in part: {2}",
                                 {shown, d88fs::EntryFaultText(entry, i18n::CurrentLanguage())})
                            .c_str());
    return false;
  }
  const bool selected = Selected(shown);
  std::string name;
  std::string reason;
  if (!OutputName(entry, &name, &reason)) {
    if (!selected) return true;
    FlushProgress();
    os::Message("%s\n", i18n::Tr("{1}: cannot write file: {2}", {shown, reason}).c_str());
    return false;
  }
  if (entry.isDirectory) {
    folders[shown] = name;
    if (!selected) return true;
    // A folder that could not be read, or only in part, is told: the files
    // it holds there are not cut.
    if (!entry.complete) {
      FlushProgress();
      const std::string fault = d88fs::EntryFaultText(entry, i18n::CurrentLanguage());
      os::Message("%s\n",
                  (entry.fault == d88fs::FileFault::kSectorUnreadable
                       ? i18n::Tr("{1}: the folder could only be read in part: {2}", {shown, fault})
                       : i18n::Tr("{1}: folder not read: {2}", {shown, fault}))
                      .c_str());
    }
    if (!MakeFolders(name + "/", &reason)) {
      FlushProgress();
      os::Message("%s\n", i18n::Tr("{1}: cannot write file: {2}", {shown, reason}).c_str());
      return false;
    }
    return entry.complete;
  }
  if (!selected) return true;
  const std::string written = os::EscapeName(name.c_str());
  if (written != shown) {
    FlushProgress();
    // Translators: {1} is the name on the disk, {2} the name of the file
    // written for it.
    os::Message("%s\n", i18n::Tr("{1}: written as {2}", {shown, written}).c_str());
  }
  ShowProgress(written.c_str());
  bytes.clear();
  const d88fs::ReadResult read = d88fs::ReadFile(g_image, pieces, &bytes);
  const long long size = entry.size;
  const long long got = read.bytes;
  if (!read.complete || got < size) {
    std::string why = !read.complete ? d88fs::SectorFaultText(read.stop, read.why, read.wanted,
                                                              i18n::CurrentLanguage())
                                     : d88fs::EntryFaultText(entry, i18n::CurrentLanguage());
    FlushProgress();
    os::Message("%s\n", i18n::Tr("{1}: only {2} of {3} bytes could be read: {4}",
                                 {written, std::to_string(got), std::to_string(size), why})
                            .c_str());
  } else if (!entry.complete) {
    FlushProgress();
    os::Message("%s: %s\n", written.c_str(),
                d88fs::EntryFaultText(entry, i18n::CurrentLanguage()).c_str());
  }
  // A file of which nothing could be read leaves its name as it was; an
  // empty file that is whole is written.
  if (got == 0 && (!entry.complete || !read.complete)) return false;
  // The folders first: no name is looked at through a link.
  const char* refusal =
      MakeFolders(name, &reason) ? os::RefusalToReplace(name.c_str()) : reason.c_str();
  if (refusal == nullptr &&
      !os::ReplaceFile(name.c_str(), bytes.data(), bytes.size(), &g_outFile, &reason)) {
    refusal = reason.c_str();
  }
  if (refusal != nullptr) {
    FlushProgress();
    os::Message("%s\n",
                i18n::Tr("{1}: cannot write file: {2}", {written, i18n::Tr(refusal)}).c_str());
    return false;
  }
  return entry.complete && read.complete && got == size;
}

bool Cutter::TellUnused() {
  bool all = true;
  for (size_t k = 0; k < patterns.size(); ++k) {
    if (used[k]) continue;
    FlushProgress();
    os::Message(
        "%s\n",
        i18n::Tr("{1}: no such file on the disk", {os::EscapeName(patterns[k].c_str())}).c_str());
    all = false;
  }
  return all;
}

}  // namespace

std::string SafeName(const std::string& raw, bool* changed) {
  std::string safe;
  *changed = d88fs::ConvertDiskText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(),
                                    "/\\:*?\"<>|", AppendEscape, &safe);
  // Trailing dots and spaces, which Windows drops.
  size_t end = safe.size();
  while (end > 0 && (safe[end - 1] == '.' || safe[end - 1] == ' ')) --end;
  if (end < safe.size()) {
    std::string tail;
    for (size_t k = end; k < safe.size(); ++k) AppendEscape(&tail, static_cast<uint8_t>(safe[k]));
    safe = safe.substr(0, end) + tail;
    *changed = true;
  }
  if (safe.empty()) {
    safe = "_";
    *changed = true;
  }
  if (ReservedOnWindows(safe)) {
    safe = "_" + safe;
    *changed = true;
  }
  return safe;
}

bool MatchName(const char* pattern, const char* name, bool foldCase) {
  // The last '*' seen and where the name stood then: a mismatch goes back
  // there with one more character taken by the '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    const char p = foldCase ? Lower(*pattern) : *pattern;
    const char n = foldCase ? Lower(*name) : *name;
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if ((*pattern == '?' && *name != '/') || (*pattern != '\0' && p == n)) {
      ++pattern;
      ++name;
    } else if (star != nullptr && *resume != '/') {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

FilesResult CutFiles(const char* imagePath, const std::vector<std::string>& patterns) {
  const d88fs::Detection found = d88fs::DetectFileSystem(g_image);
  if (found.kind == d88fs::FileSystemKind::kNone) {
    os::Message("%s\n", i18n::Tr("{1}: no file system recognised: {2}",
                                 {os::EscapeName(imagePath),
                                  d88fs::NotRecognisedText(found, i18n::CurrentLanguage())})
                            .c_str());
    return FilesResult::kNoFileSystem;
  }
  Cutter cutter(patterns, d88fs::NamesFoldCase(found.kind));
  bool whole = true;
  d88fs::ListFiles(g_image, found, [&](const d88fs::FileEntry& entry, const d88fs::Pieces& pieces) {
    if (!cutter.Take(entry, pieces)) whole = false;
    return true;
  });
  if (!cutter.TellUnused()) whole = false;
  return whole ? FilesResult::kComplete : FilesResult::kSomeNotWhole;
}

}  // namespace filecut
