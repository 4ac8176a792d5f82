// The Stability section of report.html, from the stability.csv of
// merovant-stability: for every pair the base run retained, a bar of the
// share of replicates that retain it too, with its 95 % interval, and the
// interval of |r34| over the replicates; then the pairs the replicates
// often retain although the base run did not.
#ifndef REPORT_HTML_STABILITY_H_
#define REPORT_HTML_STABILITY_H_

#include "report/html/markup.h"
#include "report/results/results_model.h"

namespace report {

// "Often": retained in at least this share of the replicates.
inline constexpr double kOftenRetained = 0.5;

// Writes nothing when the model has no stability file.
void WriteStabilitySection(const ReportModel& model, Markup* markup);

}  // namespace report

#endif  // REPORT_HTML_STABILITY_H_
