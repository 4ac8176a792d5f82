// ReadStat reading a file through the platform: its I/O handlers seek and
// read by the platform's ReadAt, so that every read of an input can be
// failed by a test like any other file operation.
#ifndef IMPORT_READSTAT_IO_H_
#define IMPORT_READSTAT_IO_H_

#include <readstat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/platform.h"

namespace survey_import {

// A regular file opened for reading and where ReadStat is in it. `error`
// is the errno of the first read that failed, which ReadStat reports only
// as a read error.
struct PlatformReading {
  text::Platform* platform = nullptr;
  text::InputFile file;
  std::int64_t position = 0;
  int error = 0;
};

// At most `length` bytes of the regular file `file` from `offset`: fewer
// at its end, none past it or before its start.
text::IoStatus ReadFileAt(text::Platform& platform, const text::InputFile& file,
                          std::int64_t offset, std::size_t length, std::string* bytes);

// Makes `parser` read `reading`, which must outlive the parse.
void ReadThroughPlatform(readstat_parser_t* parser, PlatformReading* reading);

}  // namespace survey_import

#endif  // IMPORT_READSTAT_IO_H_
