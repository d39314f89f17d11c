// The built-in cut list: twenty files at fixed sector addresses of the first
// disk of the image, and the program-wide reader they are cut through.

#ifndef EXTRACTOR_CUT_LIST_H_
#define EXTRACTOR_CUT_LIST_H_

#include <cstdint>
#include <cstdio>

#include "d88/d88_image.h"
#include "os/os.h"

// One file of the list: where its run of sectors begins (track index and
// C/H/R/N, as ReadSectors takes them), how many bytes at the start of the
// run are dropped and how many are written.
struct CutEntry {
  const char* name;
  int32_t track;
  int32_t cylinder;
  int32_t head;
  int32_t record;
  int32_t sizeCode;
  int32_t skip;
  int32_t length;
};

// Room for the longest run of the list (skip + length; 65,500 at most).
constexpr int32_t kCutBufferSize = 327680;

extern d88::D88Image g_image;
extern uint8_t g_cutBuffer[kCutBufferSize];
// The output file while a cut writes it.
extern os::OutputFile g_outFile;

// Reads skip + length bytes from the address into g_cutBuffer, writes the
// progress line "cutting ... NAME" to standard output and writes the bytes
// read past |skip|, at most |length| of them, to the file |name| in the
// current directory. A run that delivers nothing creates no file. Reports a
// short run, with the sector it stopped at and why, or a file that cannot
// be written on standard error. Returns true
// when all |length| bytes were read and written.
bool CutFile(const char* name, int32_t track, int32_t cylinder, int32_t head, int32_t record,
             int32_t sizeCode, int32_t skip, int32_t length);

// Cuts the twenty files in list order from the selected disk of g_image.
// Every cut runs whatever happened to the ones before. Returns true when all
// of them were complete and written. |cutsRead|, when given, gets the
// number of cuts that read at least one byte of their file.
bool RunCutSequence(int* cutsRead = nullptr);

// Writes the progress line "cutting ... NAME" to standard output.
void ShowProgress(const char* name);

// Writes out the progress lines so far, so that they come before a message
// on standard error when both go to one file.
void FlushProgress();

// Flushes the progress lines and returns the errno of the first that could
// not be written, 0 when all of them were.
int FinishProgress();

#endif  // EXTRACTOR_CUT_LIST_H_
