// The few places where the operating system shows through, behind one
// small interface: the program's arguments and standard streams, files
// opened by a UTF-8 name, terminals, Shift_JIS text, and the output files
// of d88cut with their cleanup on an interrupt. os_posix.cc and
// os_windows.cc hold the two forms; the build compiles one of them. The
// reader sees none of it: it takes the stream that OpenForReading gives.
//
// Every name and every text here is UTF-8.

#ifndef OS_OS_H_
#define OS_OS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace os {

// The program's arguments as UTF-8, argv[0] first, as it was started. On
// Windows they come from the wide command line, whatever the ANSI code
// page; elsewhere they are |argv| as it is.
std::vector<std::string> Arguments(int argc, char** argv);

// Makes sure that descriptors 0, 1 and 2 are open, before any file is: one
// that the program was started with closed is opened on the null device
// the other way round (standard input for writing, standard output and
// error for reading), so that no file the program opens takes its number
// and every read or write of it fails as on the closed descriptor (EBADF).
// SameFile then takes such a stream for no file at all. On Windows the C
// runtime keeps the three numbers for the standard streams whether or not
// the program has a handle for one; only the streams without one are
// noted, for SameFile. Called first in main.
void OpenStandardDescriptors();

// Makes standard output and standard error carry bytes as they are, so
// that a line ends in "\n" alone everywhere.
void UseBinaryStandardStreams();

// Opens the file |path| for binary reading; null, with errno set, when it
// cannot be opened. The open never waits: a FIFO with no writer opens at
// once (and is then no regular file, see ExamineOpen), and a terminal does
// not become the program's controlling terminal. On Windows errno is then
// the negative of the system's error, which ErrorText gives in Windows' own
// words, as a failed output file is told.
std::FILE* OpenForReading(const char* path);

// Reads up to |length| bytes at |offset| of |stream| into |dest| with the
// system's positioned read, one call, leaving the stream's position alone;
// returns how many arrived, 0 past the end or on an error. For
// D88Image::Open.
int32_t ReadAt(std::FILE* stream, int64_t offset, uint8_t* dest, int32_t length);

// The last part of |path|, after its last folder separator: "/", and on
// Windows also "\\" and the ":" of a drive. A backslash is part of a name
// elsewhere.
const char* LastPathPart(const char* path);

// What stat tells of a path.
struct FileStatus {
  bool exists = false;
  bool regular = false;    // a regular file, not a directory or device
  bool directory = false;  // a directory
  int64_t size = 0;
  int error = 0;  // the errno when it does not exist or cannot be examined
                  // (on Windows a negative system error, as OpenForReading)
};
FileStatus Examine(const char* path);

// The same of the file that |stream| has open: a pipe, FIFO, socket,
// terminal or other device is no regular file. Nothing exists for a null
// stream.
FileStatus ExamineOpen(std::FILE* stream);

// The system's words for an errno value, or on Windows for the negative of
// a system error.
std::string ErrorText(int error);

// True when |stream| is a terminal or console. On Windows a standard
// stream is asked once, at its first use.
bool IsTerminal(std::FILE* stream);

// True when |one| and |other| are open on the same file, by whatever name
// or link each was opened: the same device and inode, or on Windows the
// same volume serial number and file index. False when either cannot be
// examined, or is a standard stream that was closed when the program
// started (see OpenStandardDescriptors).
bool SameFile(std::FILE* one, std::FILE* other);

// Makes a write past a file-size limit fail with an error (EFBIG), as
// every other write error does, instead of ending the program. A write to
// a closed pipe still ends it by SIGPIPE. Windows has no such signal.
void IgnoreFileSizeSignal();

// True when |stream| shows Unicode text as it is meant: a terminal whose
// locale uses UTF-8, or a Windows console.
bool ShowsUnicode(std::FILE* stream);

// Writes |size| bytes of UTF-8 text to |stream|: through the console's
// Unicode output on a Windows console, as bytes everywhere else. False,
// with errno set, when they could not all be written, or when an earlier
// write to the stream failed.
bool WriteText(std::FILE* stream, const char* text, size_t size);

// |name| as a message shows it, UTF-8 that cannot end a line or reach a
// terminal as a control sequence, nor reorder or hide what follows it:
// well-formed UTF-8 as it is, each control byte, each byte of a C1
// control, format character (bidi controls, invisible marks) or line or
// paragraph separator, and each byte that is not part of a well-formed
// UTF-8 character (a Shift_JIS name, say) as \xNN.
std::string EscapeName(const char* name);

// Writes the message that |format| and its arguments make, printf-style, to
// standard error through WriteText, so that a Windows console shows its
// names as they are. Names in it are to be escaped with EscapeName.
void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes |stream|. False, with errno set, when its bytes could not all be
// written; a pipe whose reader has gone gives EPIPE everywhere.
bool Flush(std::FILE* stream);

// Converts one Shift_JIS character, a single byte or a lead and a trail
// byte (|length| 1 or 2), to UTF-8 and appends it to |out|. False when the
// bytes are no character. Both forms take the same characters: the code
// page 932 set, less the single bytes that only one of them maps.
bool ShiftJisToUtf8(const uint8_t* bytes, size_t length, std::string* out);

// The locale that messages and characters follow when no variable of the
// environment names one: "C" on POSIX systems; on Windows "ja" where the
// user's interface language is Japanese, else "en".
const char* SystemLocale();

// True when the system's locale of characters that the environment names
// (LC_ALL, LC_CTYPE or LANG, in that order), where the name gives no
// codeset, writes UTF-8. On Windows always: there every text goes out as
// UTF-8, or through the console's Unicode output.
bool SystemLocaleIsUtf8();

// Output files of d88cut.

// Makes writes to a closed pipe and past a file-size limit fail with an
// error, as every other write error does, instead of ending the program.
void IgnoreWriteSignals();

// Makes every signal that ends the program from outside (an interrupt, a
// hangup, a termination, a quit, the alarms and timers, the CPU-time limit,
// the user signals, I/O and the real-time signals; on Windows Ctrl-C,
// Ctrl-Break or closing the console) remove the temporary file being
// written before the program ends by that signal; a signal that was ignored
// when the program started stays ignored.
void RemoveTemporaryOnInterrupt();

// Notes the open file |image| as the image being read: no output replaces
// it, by whatever name or link it is reached.
void NoteImageFile(std::FILE* image);

// Why |name| must be left as it is, or null when it may be replaced: it is
// the image being read, it exists as neither a regular file nor a symlink
// (a directory, FIFO, socket or device), or it is a regular file that the
// running user may not write, which opening it for writing would refuse
// (the system's words for that: on Windows a read-only file). A symlink is
// replaced by the new file; its target is never written. The words are
// the system's, or English marked for the catalogue, which the caller
// gives in the language of the run with i18n::Tr.
const char* RefusalToReplace(const char* name);

// The temporary file that takes the place of a name: open only inside
// ReplaceFile.
struct OutputFile {
  intptr_t handle = -1;       // a file descriptor or a HANDLE; -1 when closed
  char temporary[1024] = {};  // its name: the folders of the name, then
                              // ".NAME." and a random part
};

// Makes the folder |path|, relative to the current directory, unless it is
// one already. False, with the system's words in |*reason|, when it cannot
// be made or its name stands for anything but a folder: a symlink (on
// Windows any reparse point) is refused even where it leads to a folder,
// since it could lead out of the current directory.
bool MakeDirectory(const char* path, std::string* reason);

// Writes |size| bytes at |data| to a new temporary file beside |name| (a
// name in the current directory, or below it in folders joined by '/'), created exclusively, and
// moves it over |name| in one step once every byte is written and the file is closed. Returns false
// with the system's words in |*reason| when any step fails; the temporary file is then removed and
// |name| is as it was.
bool ReplaceFile(const char* name, const uint8_t* data, size_t size, OutputFile* file,
                 std::string* reason);

}  // namespace os

#endif  // OS_OS_H_
