#include "workbench/summary_line.h"

#include <cstddef>

#include "text/file_table.h"
#include "text/run_time_error.h"
#include "workbench/file_numbers.h"
#include "workbench/run_guards.h"

namespace workbench {

namespace {

// How much of the file's end is read to find its last line; a half line is
// far shorter.
constexpr std::size_t kTailBytes = 4096;

constexpr std::size_t kField = 5;

// A five-character integer field as the header line writes it: blanks, an
// optional minus sign, then digits.
bool IsField(std::string_view text) {
  if (text.size() != kField) return false;
  std::size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  if (k < text.size() && text[k] == '-') ++k;
  if (k == text.size()) return false;
  for (; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

// A variable's name as the header line shows it: a one-character name with
// a blank in front, a longer one as it is. Names with blanks inside are not
// told apart from the fields around them and do not count.
bool IsShownName(std::string_view text) {
  if (text.size() < 2) return false;
  const std::size_t first = text.size() == 2 && text[0] == ' ' ? 1 : 0;
  return text.find(' ', first) == std::string_view::npos;
}

int FieldValue(std::string_view field) {
  int value = 0;
  bool negative = false;
  for (char c : field) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::string_view ShownNameOf(std::string_view shown) {
  return shown.size() == 2 && shown[0] == ' ' ? shown.substr(1) : shown;
}

}  // namespace

// Pass 1's half of a header line: a name, two fields, two blanks, a name,
// three fields.
std::optional<HeaderHalf> ParseHeaderHalf(std::string_view line) {
  if (line.size() < 5 * kField + 2 + 2 * 2) return std::nullopt;
  std::size_t end = line.size();
  for (int k = 0; k < 3; ++k, end -= kField) {
    if (!IsField(line.substr(end - kField, kField))) return std::nullopt;
  }
  HeaderHalf half;
  half.reference.startColumn = FieldValue(line.substr(end, kField));
  half.reference.width = FieldValue(line.substr(end + kField, kField));
  // The second name runs back from the fields to the first blank, which is
  // its own when it has one character.
  std::size_t start = line.find_last_of(' ', end - 1) + 1;
  if (start >= end) return std::nullopt;
  if (end - start == 1) --start;
  if (start < 2 * kField + 2 + 2 || line.substr(start - 2, 2) != "  ") return std::nullopt;
  if (!IsShownName(line.substr(start, end - start))) return std::nullopt;
  half.reference.name = ShownNameOf(line.substr(start, end - start));
  end = start - 2;
  for (int k = 0; k < 2; ++k, end -= kField) {
    if (!IsField(line.substr(end - kField, kField))) return std::nullopt;
  }
  half.scaled.startColumn = FieldValue(line.substr(end, kField));
  half.scaled.width = FieldValue(line.substr(end + kField, kField));
  if (!IsShownName(line.substr(0, end))) return std::nullopt;
  half.scaled.name = ShownNameOf(line.substr(0, end));
  return half;
}

std::optional<HeaderHalf> ParseHeaderLine(std::string_view line) {
  if (line.size() < kField || !IsField(line.substr(line.size() - kField))) return std::nullopt;
  return ParseHeaderHalf(line.substr(0, line.size() - kField));
}

namespace {

bool IsHeaderHalf(std::string_view line) { return ParseHeaderHalf(line).has_value(); }

}  // namespace

std::string TornLineEnding(std::string_view tail) {
  // A file closed by Ctrl-Z ends there for every reader: nothing is torn.
  if (tail.empty() || tail.back() == '\n' || tail.back() == '\x1a') return "";
  if (tail.back() == '\r') return "\n";
  const std::size_t lf = tail.rfind('\n');
  if (lf == std::string_view::npos && tail.size() >= kTailBytes) return "\r\n";
  const std::string_view line = lf == std::string_view::npos ? tail : tail.substr(lf + 1);
  return IsHeaderHalf(line) ? std::string(kHalfLineEnd) : std::string("\r\n");
}

std::string SummaryLine::EndTornLine(text::FileTable& files) {
  std::string tail;
  if (!files.platform().ReadTail(files.HostPath(kSummaryName), kTailBytes, &tail).ok) return "";
  std::string ending = TornLineEnding(tail);
  if (ending.empty()) return ending;
  files.OpenAppend(kSummaryFile, kSummaryName);
  files.Writer(kSummaryFile).WriteRaw(ending, 0);
  return ending;
}

void SummaryLine::OpenForAppend(text::FileTable& files) {
  if (open_ && files.IsOpen(kSummaryFile)) return;
  open_ = true;
  if (openedInRun_) {
    files.OpenAppend(kSummaryFile, kSummaryName);
    return;
  }
  openedInRun_ = true;
  const std::string ending = EndTornLine(files);
  if (ending.empty()) {
    files.OpenAppend(kSummaryFile, kSummaryName);
    return;
  }
  // Left open by EndTornLine: the run's own lines follow the ending.
  files.platform().ErrorWrite(
      std::string("merovant: the last line of ") + kSummaryName + " (" +
      files.HostPath(kSummaryName) + ") was torn off by an earlier run; " +
      (ending == kHalfLineEnd ? "finished it with \"   -1\" as a failed pass 2 would"
                              : "ended it") +
      "\n");
}

void SummaryLine::Flush(text::FileTable& files) {
  if (!files.IsOpen(kSummaryFile)) return;
  SignalHold hold;
  text::TextWriter& summary = files.Writer(kSummaryFile);
  summary.Flush();
  // Each pass writes from the first column, as into a file opened anew.
  summary.WriteRaw("", 0);
  onDisk_ = standing_ ? 1 : 0;
}

void SummaryLine::Close(text::FileTable& files) {
  open_ = false;
  SignalHold hold;
  files.CloseFile(kSummaryFile);
  onDisk_ = standing_ ? 1 : 0;
}

void SummaryLine::CompleteOnAbnormalEnd(text::FileTable& files) {
  standing_ = false;
  open_ = false;
  // A file the run never opened is not the run's to change.
  if (!openedInRun_) return;
  try {
    // The buffer went out with the other files'; a close that fails now
    // leaves on disk what got there.
    try {
      files.CloseFile(kSummaryFile);
    } catch (const text::RunTimeFailure&) {
    }
    if (EndTornLine(files).empty()) return;
    SignalHold hold;
    onDisk_ = 0;
    files.CloseFile(kSummaryFile);
  } catch (const text::RunTimeFailure&) {
    // The file cannot be written any more; the report follows regardless.
  }
}

}  // namespace workbench
