// stability.csv of merovant-stability, read back for the report's
// Stability section. Columns are found by their header names, so a file
// with more columns or in another order reads the same.
#ifndef REPORT_STABILITY_FILE_H_
#define REPORT_STABILITY_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/platform.h"

namespace report {

struct Results;

// One pair of the file.
struct StabilityRow {
  int i = 0, j = 0;  // list indices, i < j
  std::string nameI, nameJ;
  std::optional<bool> baseRetained;  // none: the base run did not examine it
  int replicates = 0;
  int retained = 0;
  double share = 0.0, low = 0.0, high = 0.0;  // retained / replicates, 95 % interval
  // |r34| over the replicates that reached the check; none when none did.
  std::optional<double> r34Median, r34Low, r34High;
};

struct StabilityTable {
  std::string path;
  std::vector<StabilityRow> rows;  // as in the file: by i, then j
  int replicates = 0;              // the same in every row
};

// Throws ReportError naming the file and row.
StabilityTable ParseStabilityFile(std::string_view bytes, const std::string& path);
StabilityTable ReadStabilityFile(const std::string& path,
                                 text::Platform& platform = text::RealPlatform());

// Throws ReportError unless every pair of the file is a pair of the run's
// variables under the same names.
void CheckStabilityFits(const StabilityTable& table, const Results& results);

}  // namespace report

#endif  // REPORT_STABILITY_FILE_H_
