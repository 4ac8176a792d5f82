// Case files: one line per case, the code of a variable in fixed columns.
// Each case file is read and parsed once per run, when a pass first opens
// it; later passes count from the parsed codes.
#ifndef WORKBENCH_CASE_FILE_H_
#define WORKBENCH_CASE_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text {
class FileTable;
}

namespace workbench {

struct VariableSpec;

// Marks a case whose code text is empty (the case has no value).
inline constexpr std::int16_t kNoCode = INT16_MIN;

// The code text of a line: from `startColumn` for `width` characters; empty
// when the line ends before `startColumn`.
std::string_view CodeText(std::string_view line, int startColumn, int width);

// The codes of one variable, one per case line read (at most the sample
// size): the whole number of the code text, or kNoCode.
struct CaseColumn {
  std::vector<std::int16_t> codes;
};

class CaseStore {
 public:
  // The parsed codes of variable `index`; reads its case file "d:KARTE" +
  // name on first use (errors as for opening the file for input).
  const CaseColumn& Column(text::FileTable& files, const VariableSpec& spec, int index,
                           std::int32_t maxLines);

  // Negative codes leave their case out; the first one met per variable is
  // reported once per run.
  bool TakeNegativeWarning(int index);

 private:
  std::vector<std::unique_ptr<CaseColumn>> columns_;
  std::vector<bool> warned_;
};

// The case file name of a variable: "d:KARTE" followed by its name.
std::string CaseFileName(const VariableSpec& spec);

}  // namespace workbench

#endif  // WORKBENCH_CASE_FILE_H_
