#include "workbench/case_file.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "text/answers.h"
#include "text/file_table.h"
#include "workbench/rounding.h"
#include "workbench/variable_list.h"

namespace workbench {

std::string_view CodeText(std::string_view line, int startColumn, int width) {
  // startColumn and width are checked when the list is loaded (1..32767 and
  // 1..3), so this is the plain substring rule.
  std::size_t start = static_cast<std::size_t>(startColumn - 1);
  // Column 12 is offset 11, so a line of eleven characters has no code. A longer line that ends
  // inside the field gives its shorter rest.
  if (start >= line.size()) return {};
  return line.substr(start, static_cast<std::size_t>(width));
}

std::string CaseFileName(const Variable& variable) { return "d:KARTE" + variable.name; }

namespace {

// The code of a code text: blanks and then digits, the usual spelling, read
// directly; any other text by the general rule of whole numbers.
std::int16_t CodeValue(std::string_view code) {
  // A text of blanks alone leaves the loop below nothing to do and counts as code 0, unlike an
  // empty text.
  std::size_t k = 0;
  while (k < code.size() && code[k] == ' ') ++k;
  int value = 0;
  for (; k < code.size(); ++k) {
    // The general rule gets the whole text again, not the rest from k; a text such as "-3" takes
    // this way.
    const char c = code[k];
    // At most three characters: always within 16 bits.
    if (c < '0' || c > '9') return static_cast<std::int16_t>(text::WholeNumberValue(code));
    value = value * 10 + (c - '0');
  }
  return static_cast<std::int16_t>(value);
}

// The column of the drawn cases: the code of each drawn line, in draw order.
void Resample(CaseColumn& column, const std::vector<std::int32_t>& lines) {
  std::vector<std::int16_t> drawn;
  drawn.reserve(lines.size());
  column.hasNegative = false;
  for (std::int32_t line : lines) {
    const auto at = static_cast<std::size_t>(line);
    const std::int16_t code = at < column.codes.size() ? column.codes[at] : kNoCode;
    if (code < 0 && code != kNoCode) column.hasNegative = true;
    drawn.push_back(code);
  }
  column.codes = std::move(drawn);
}

// The codes of the first `maxLines` lines of a case file (resampled when
// `resampled` names lines), placed; `lines` gets how many lines it gave.
std::unique_ptr<CaseColumn> ParseColumn(text::InputTextFile& file, const Variable& variable,
                                        std::int32_t maxLines,
                                        const std::vector<std::int32_t>& resampled,
                                        std::int32_t* lines) {
  auto column = std::make_unique<CaseColumn>();
  int start = RoundToInt(variable.startColumn);
  int width = RoundToInt(variable.width);
  for (std::int32_t k = 0; k < maxLines && !file.AtEnd(); ++k) {
    std::string_view code = CodeText(file.ReadLineView(), start, width);
    if (code.empty()) {
      column->codes.push_back(kNoCode);
    } else {
      const std::int16_t value = CodeValue(code);
      if (value < 0) column->hasNegative = true;
      column->codes.push_back(value);
    }
  }
  *lines = static_cast<std::int32_t>(column->codes.size());
  if (!resampled.empty()) Resample(*column, resampled);
  PlaceCodes(*column);
  return column;
}

// The signals only the loop's thread takes (all that come from outside):
// blocked while a thread that reads ahead is started, which keeps the mask.
sigset_t OutsideSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&set, fault);
  return set;
}

}  // namespace

const CaseColumn& CaseStore::Column(text::FileTable& files, const Variable& variable, int index,
                                    std::int32_t maxLines) {
  if (index < 0) index = 0;
  auto slot = static_cast<std::size_t>(index);
  if (columns_.size() <= slot) columns_.resize(slot + 1);
  if (columns_[slot]) return *columns_[slot];
  std::int32_t lines = 0;
  if (slot < readAhead_.size() && readAhead_[slot].column &&
      readAhead_[slot].maxLines == maxLines) {
    columns_[slot] = std::move(readAhead_[slot].column);
    lines = readAhead_[slot].lines;
  } else {
    text::InputTextFile file = files.ReadInputFile(CaseFileName(variable));
    columns_[slot] = ParseColumn(file, variable, maxLines, resampled_, &lines);
  }
  if (lines < maxLines) WarnShortFile(files, CaseFileName(variable), lines, maxLines);
  return *columns_[slot];
}

void CaseStore::ReadAhead(text::FileTable& files, const std::vector<Variable>& variables,
                          const std::vector<int>& indices, std::int32_t maxLines, int threads) {
  std::size_t size = readAhead_.size();
  for (int index : indices) size = std::max(size, static_cast<std::size_t>(std::max(index, 0)) + 1);
  readAhead_.resize(size);
  std::atomic<std::size_t> next{0};
  // Each thread takes the next file not yet taken; what it reads is its
  // own entry's alone.
  auto read = [&] {
    for (std::size_t n = next++; n < indices.size(); n = next++) {
      const int index = std::max(indices[n], 0);
      const Variable& variable = variables[static_cast<std::size_t>(index)];
      ReadAheadColumn& ahead = readAhead_[static_cast<std::size_t>(index)];
      if (ahead.column || (static_cast<std::size_t>(index) < columns_.size() && columns_[static_cast<std::size_t>(index)])) continue;
      const std::string name = CaseFileName(variable);
      const std::string host = files.InputHostPath(name);
      // Only a regular file is read here (a pipe read now would be read
      // out of its turn); what it is otherwise is for Column to report.
      std::string bytes;
      constexpr std::size_t kWhole = std::size_t{1} << 40;
      if (files.platform().IsDirectory(host) || !files.platform().ReadTail(host, kWhole, &bytes).ok ||
          bytes.empty()) {
        continue;
      }
      text::InputTextFile file(std::move(bytes), name, host);
      ahead.column = ParseColumn(file, variable, maxLines, resampled_, &ahead.lines);
      ahead.name = name;
      ahead.maxLines = maxLines;
    }
  };
  std::vector<std::thread> helpers;
  const sigset_t outside = OutsideSignals();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &outside, &before);
  for (int t = 1; t < threads && static_cast<std::size_t>(t) < indices.size(); ++t) {
    try {
      helpers.emplace_back(read);
    } catch (const std::system_error&) {
      break;  // no more threads: those there are read the rest
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  read();
  for (std::thread& helper : helpers) helper.join();
}

bool CaseStore::OwesShortWarning(const ReadAheadColumn& ahead) const {
  return ahead.lines < ahead.maxLines && shortWarned_.count(ahead.name) == 0;
}

// Codes 7, 0, -1, 7 give presentCodes 0, 7 and places 1, 0, 2, 1, where 2 is noPlace(). placeOf
// first marks the codes that occur, then holds their places.
void PlaceCodes(CaseColumn& column) {
  // Code texts are at most three characters: no code lies above 999.
  std::vector<std::uint16_t> placeOf(1000, 0);
  for (std::int16_t code : column.codes) {
    if (code >= 0) placeOf[static_cast<std::size_t>(code)] = 1;
  }
  column.presentCodes.clear();
  for (std::size_t code = 0; code < placeOf.size(); ++code) {
    if (placeOf[code] == 0) continue;
    placeOf[code] = static_cast<std::uint16_t>(column.presentCodes.size());
    column.presentCodes.push_back(static_cast<std::int16_t>(code));
  }
  // Has to follow the loop above, because noPlace() is the final size of presentCodes.
  column.places.resize(column.codes.size());
  for (std::size_t k = 0; k < column.codes.size(); ++k) {
    const std::int16_t code = column.codes[k];
    column.places[k] = code >= 0 ? placeOf[static_cast<std::size_t>(code)] : column.noPlace();
  }
}

void CaseStore::WarnShortFile(text::FileTable& files, const std::string& name, std::int32_t lines,
                              std::int32_t sampleSize) {
  if (!shortWarned_.insert(name).second) return;
  std::string n = std::to_string(sampleSize);
  // With a sample size of 100, 99 lines give "case 100 is" and 97 lines give "cases 98 to 100
  // are".
  std::string missing = lines + 1 == sampleSize
                            ? "case " + n + " is"
                            : "cases " + std::to_string(lines + 1) + " to " + n + " are";
  files.platform().ErrorWrite("merovant: " + name + " holds " + std::to_string(lines) +
                              " lines, fewer than the sample size " + n + ": " + missing +
                              " left out, and the expected counts still divide by " + n + "\n");
}

const CaseColumn* CaseStore::Loaded(int index) const {
  auto slot = static_cast<std::size_t>(index < 0 ? 0 : index);
  if (slot < columns_.size() && columns_[slot]) return columns_[slot].get();
  // Read ahead: what Column will give, once it owes no warning.
  if (slot < readAhead_.size() && readAhead_[slot].column && !OwesShortWarning(readAhead_[slot])) {
    return readAhead_[slot].column.get();
  }
  return nullptr;
}

// Asking also marks: the first call for an index returns true, later ones false.
bool CaseStore::TakeNegativeWarning(int index) {
  auto slot = static_cast<std::size_t>(index < 0 ? 0 : index);
  if (warned_.size() <= slot) warned_.resize(slot + 1, false);
  if (warned_[slot]) return false;
  warned_[slot] = true;
  return true;
}

// Only looks and marks nothing; an index beyond warned_ has had no warning yet.
bool CaseStore::NegativesSettled(int index, const CaseColumn& column) const {
  if (!column.hasNegative) return true;
  auto slot = static_cast<std::size_t>(index < 0 ? 0 : index);
  return slot < warned_.size() && warned_[slot];
}

}  // namespace workbench
