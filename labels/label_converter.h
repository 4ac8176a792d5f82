// The label converter: a text list of variable labels becomes a file of
// fixed-length label records (mode 1), or such a file is printed back as a
// listing (mode 2).
#ifndef LABELS_LABEL_CONVERTER_H_
#define LABELS_LABEL_CONVERTER_H_

#include <string>
#include <string_view>

#include "text/platform.h"

namespace labels {

// Every label record holds exactly this many characters.
inline constexpr int kRecordLength = 116;

// The name of the file that belongs to `typed` under a new extension: the
// typed name up to and including the first "." of its last path component
// (after the last "/" or "\"), then `extension`. A last component without
// "." gives the directory part followed by `extension`.
std::string DerivedName(std::string_view typed, std::string_view extension);

// The whole dialogue and one conversion; returns the exit code.
int RunLabelConverter(text::Platform& platform);

}  // namespace labels

#endif  // LABELS_LABEL_CONVERTER_H_
