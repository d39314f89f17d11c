// Output files that replace an existing file whole or leave it alone: each
// is written to a new temporary file in the current directory and renamed
// over its name only once every byte is written and the file is closed.

#ifndef EXTRACTOR_OUTPUT_FILE_H_
#define EXTRACTOR_OUTPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Notes the file at |path| as the image being read: no output replaces it,
// by whatever name or link it is reached.
void NoteImageFile(const char* path);

// Makes an interrupt, a hangup or a termination remove the temporary file
// being written before the run ends.
void RemoveTemporaryOnInterrupt();

// Why |name| must be left as it is, or nullptr when it may be replaced: it
// is the image being read, or it exists as neither a regular file nor a
// symlink (a directory, FIFO, socket or device). A symlink is replaced by
// the new file; its target is never written.
const char* RefusalToReplace(const char* name);

// Writes |size| bytes at |data| to a new file that then takes the place of
// |name|, through |*handle| while it is open. Returns false with errno set
// when any step fails; the temporary file is then removed and |name| is as
// it was.
bool ReplaceFile(const char* name, const uint8_t* data, size_t size, std::FILE** handle);

#endif  // EXTRACTOR_OUTPUT_FILE_H_
