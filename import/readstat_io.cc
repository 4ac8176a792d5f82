/*
 * Connects ReadStat's I/O callbacks to the platform's ReadAt. ReadThroughPlatform installs the
 * handlers with one PlatformReading as their context: seeks only move its position, reads go
 * through ReadFileAt and advance it, and the update handler turns it into a fraction for the
 * progress display. A failed read leaves its errno in the context, for the caller to look at after
 * the parse.
 */
#include "import/readstat_io.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace survey_import {

namespace {

// The file is opened before the parse and closed after it.
int PlatformOpen(const char*, void*) { return 0; }
int PlatformClose(void*) { return 0; }

// A target outside 0 to the file's length is refused and leaves the position as it was. The length
// itself is allowed: in a file of 100 bytes, offset 0 from the end gives 100.
readstat_off_t PlatformSeek(readstat_off_t offset, readstat_io_flags_t whence, void* io) {
  auto* reading = static_cast<PlatformReading*>(io);
  const std::int64_t length = reading->file.length;
  const std::int64_t base = whence == READSTAT_SEEK_SET   ? 0
                            : whence == READSTAT_SEEK_CUR ? reading->position
                                                          : length;
  const std::int64_t target = base + offset;
  if (target < 0 || target > length) return -1;
  reading->position = target;
  return static_cast<readstat_off_t>(target);
}

ssize_t PlatformRead(void* buffer, size_t length, void* io) {
  auto* reading = static_cast<PlatformReading*>(io);
  std::string bytes;
  text::IoStatus read = ReadFileAt(*reading->platform, reading->file, reading->position, length,
                                   &bytes);
  if (!read.ok) {
    // The first errno is kept, so that a later failure does not hide the cause.
    if (reading->error == 0) reading->error = read.error;
    return -1;
  }
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  reading->position += static_cast<std::int64_t>(bytes.size());
  return static_cast<ssize_t>(bytes.size());
}

readstat_error_t PlatformUpdate(long, readstat_progress_handler progress, void* user, void* io) {
  auto* reading = static_cast<PlatformReading*>(io);
  // Without a handler or a length there is no fraction to report; the test also avoids dividing by
  // zero.
  if (progress == nullptr || reading->file.length <= 0) return READSTAT_OK;
  const double fraction =
      static_cast<double>(reading->position) / static_cast<double>(reading->file.length);
  return progress(fraction, user) == READSTAT_HANDLER_OK ? READSTAT_OK
                                                         : READSTAT_ERROR_USER_ABORT;
}

}  // namespace

text::IoStatus ReadFileAt(text::Platform& platform, const text::InputFile& file,
                          std::int64_t offset, std::size_t length, std::string* bytes) {
  // ReadAt fills a read past the end with zero bytes; only what the file
  // holds is asked for.
  if (offset < 0) {
    bytes->clear();
    return {};
  }
  // In a file of 100 bytes, 20 bytes asked for at offset 90 become 10, and at offset 100 or beyond
  // 0.
  const std::int64_t left = offset < file.length ? file.length - offset : 0;
  return platform.ReadAt(file.fd, offset,
                         static_cast<std::size_t>(std::min<std::int64_t>(
                             left, static_cast<std::int64_t>(length))),
                         bytes);
}

void ReadThroughPlatform(readstat_parser_t* parser, PlatformReading* reading) {
  readstat_set_open_handler(parser, PlatformOpen);
  readstat_set_close_handler(parser, PlatformClose);
  readstat_set_seek_handler(parser, PlatformSeek);
  readstat_set_read_handler(parser, PlatformRead);
  readstat_set_update_handler(parser, PlatformUpdate);
  readstat_set_io_ctx(parser, reading);
}

}  // namespace survey_import
