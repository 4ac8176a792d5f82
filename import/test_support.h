// Helpers for the import tests: survey files written with ReadStat's own
// writers, scratch directories, in-process runs and readers for the files
// an import writes.
#ifndef IMPORT_TEST_SUPPORT_H_
#define IMPORT_TEST_SUPPORT_H_

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "testing/dir_listing.h"

namespace text {
class Platform;
}

namespace survey_import::testing {

struct Cell {
  enum Kind { kNumber, kText, kMissing, kTagged };
  Kind kind = kMissing;
  double number = 0.0;
  std::string text;
  char tag = 0;
};
inline Cell Num(double number) { return {Cell::kNumber, number, {}, 0}; }
inline Cell Str(std::string text) { return {Cell::kText, 0.0, std::move(text), 0}; }
inline Cell Miss() { return {}; }
inline Cell Tag(char tag) { return {Cell::kTagged, 0.0, {}, tag}; }

struct FixtureVariable {
  std::string name;
  std::string label;
  bool text = false;
  std::vector<Cell> cells;
  std::vector<std::pair<double, std::string>> numberLabels;
  std::vector<std::pair<std::string, std::string>> textLabels;
  std::vector<std::pair<char, std::string>> tagLabels;
  std::vector<double> missingValues;                  // SPSS only
  std::vector<std::pair<double, double>> missingRanges;  // SPSS only
  std::string format;   // display format, e.g. "DATE11" or "%td"
  bool weight = false;  // SPSS only: the file's weight variable
};

inline FixtureVariable NumberVariable(std::string name, std::string label,
                                      std::vector<Cell> cells) {
  FixtureVariable variable;
  variable.name = std::move(name);
  variable.label = std::move(label);
  variable.cells = std::move(cells);
  return variable;
}
inline FixtureVariable TextVariable(std::string name, std::string label, std::vector<Cell> cells) {
  FixtureVariable variable = NumberVariable(std::move(name), std::move(label), std::move(cells));
  variable.text = true;
  return variable;
}

enum class FixtureFormat { kSav, kZsav, kPor, kDta, kSas7bdat, kXpt };

// Writes the variables (all with the same number of cells) as one file.
// Stata files are written as version 118 unless `stataVersion` says else.
void WriteFixture(const std::string& path, FixtureFormat format,
                  const std::vector<FixtureVariable>& variables, int stataVersion = 118);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
using testing_support::ListDir;

struct RunResult {
  int exitCode = 0;
  std::string err;
};
// Runs merovant-import in this process with these arguments, its output
// going through `platform` when one is given.
RunResult RunImportCommand(const std::vector<std::string>& args,
                           text::Platform* platform = nullptr);

// The lines of a CR LF text; fails the test on a lone LF.
std::vector<std::string> CrLfLines(const std::string& text);

// The six items of each record of a variable list, read by merovant's own
// list reader (numbers as it reads them, written back as text).
std::vector<std::array<std::string, 6>> ReadListRecords(const std::string& text);

// Rows of a CSV text, parsed by libcsv.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

// The codebook rows of one variable (by original name): its variable row
// first, then its code rows. Columns as in the header.
std::vector<std::vector<std::string>> CodebookRows(const std::string& codebookText,
                                                   const std::string& originalName);

}  // namespace survey_import::testing

#endif  // IMPORT_TEST_SUPPORT_H_
