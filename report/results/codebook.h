// CODEBOOK.csv of merovant-import: per variable its case-file name, its
// original name and label, and per code the original value and its value
// label. Columns are found by their header names, so codebooks with more
// columns or in another order read the same; the spreadsheet flavour (a
// byte order mark and ";" between fields) reads as well.
#ifndef REPORT_CODEBOOK_H_
#define REPORT_CODEBOOK_H_

#include <string>
#include <string_view>

#include "report/results/results_model.h"
#include "report/results/results_reader.h"
#include "text/platform.h"

namespace report {

// Throws ReportError naming the file and line.
Codebook ParseCodebook(std::string_view bytes, const std::string& path);
Codebook ReadCodebook(const std::string& path, text::Platform& platform = text::RealPlatform());

// Throws ReportError unless every variable of the run is an imported
// variable of `codebook` (after the run record) whose codes cover those the
// run's passes met (each pair as it is read).
void CheckCodebookFitsRun(const Codebook& codebook, const Results& results);
void CheckCodebookFitsPair(const Codebook& codebook, const Results& results,
                           const PairRecord& pair);
// Both, as handlers of the results reader; `codebook` must outlive them.
ResultsHandlers CodebookChecks(const Codebook& codebook);

// A quillon label text: one "V <name> <label>" per line (from the first
// capital V). Throws ReportError naming the file and line.
LabelTexts ParseLabelTexts(std::string_view bytes, const std::string& path);
LabelTexts ReadLabelTexts(const std::string& path,
                          text::Platform& platform = text::RealPlatform());

}  // namespace report

#endif  // REPORT_CODEBOOK_H_
