// Texts handed over by ReadStat's callbacks, copied with a bound. Some of
// them point into fixed fields of the file that carry no NUL when the text
// fills its field (a Stata label-set name before format 118), so no caller
// may read them to their end: every text from the library is taken through
// ReadStatText, with the bound of its kind.
#ifndef IMPORT_READSTAT_TEXT_H_
#define IMPORT_READSTAT_TEXT_H_

#include <cstddef>
#include <string>

namespace survey_import {

// The longest texts ReadStat hands over: a variable's name, label and
// display format live in fixed buffers of its variable record; value labels,
// notes and values in buffers of the longest the formats allow, converted to
// UTF-8 (up to four bytes a character).
inline constexpr std::size_t kReadStatNameBound = 300;
inline constexpr std::size_t kReadStatLabelBound = 1024;
inline constexpr std::size_t kReadStatFormatBound = 256;
inline constexpr std::size_t kReadStatValueLabelBound = 1 << 16;
inline constexpr std::size_t kReadStatValueBound = 32767 * 4;
inline constexpr std::size_t kReadStatNoteBound = 1 << 16;

// The text at `text` up to its NUL or `bound` bytes, whichever comes
// first; empty for a null pointer.
std::string ReadStatText(const char* text, std::size_t bound);

// The width of a label-set name's field in a Stata file of `version`
// (its entries carry no NUL when the name fills them).
std::size_t StataLabelNameWidth(long version);

}  // namespace survey_import

#endif  // IMPORT_READSTAT_TEXT_H_
