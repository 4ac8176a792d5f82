// The pieces report.html is made of, shared by the page and its sections.
#ifndef REPORT_HTML_REPORT_PARTS_H_
#define REPORT_HTML_REPORT_PARTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/html/html_report.h"
#include "report/html/markup.h"
#include "report/html/palette.h"
#include "report/results/results_model.h"
#include "report/scales.h"
#include "report/variable_names.h"
#include "text/pair_end_words.h"

namespace report {

PairStage StageOf(const PairRecord& pair);
// "stopped in pass 3: the chi-square sum is below ...": no names, so that
// many pairs share it.
std::string DecisionSummary(const PairRecord& pair);
std::string PairAnchor(const PairRecord& pair);  // "pair-3-12"
std::string PairTitle(const PairRecord& pair);   // "B × A (2-1.LST)"
// The same of a pair kept as its outcome only.
PairStage StageOf(const PairOutcome& pair);
std::string DecisionSummary(const Results& results, const PairOutcome& pair);
std::string PairAnchor(const PairOutcome& pair);
std::string PairTitle(const Results& results, const PairOutcome& pair);
// Both variables as the reader's data names them: "q13 × q11".
std::string PairName(const ReportModel& model, const PairRecord& pair);
std::string PairName(const ReportModel& model, const PairOutcome& pair);
// A table cell with the variable's name in the data and, where it differs,
// the run's name beside it (the listings use that one).
void WriteVariableCell(const ReportModel& model, const std::string& name, Markup* markup);

// Why a pair ended; the console's account of a run uses the same words.
enum class EndReason {
  kNoStructure = static_cast<int>(text::PairEnd::kNoStructure),
  kDichotomy = static_cast<int>(text::PairEnd::kDichotomy),
  kConstantCategory = static_cast<int>(text::PairEnd::kConstantCategory),
  kBelowThreshold = static_cast<int>(text::PairEnd::kBelowThreshold),
  kScaleRejected = static_cast<int>(text::PairEnd::kScaleRejected),
  kCheckDropped = static_cast<int>(text::PairEnd::kCheckDropped),
  kRetained = static_cast<int>(text::PairEnd::kRetained),
  kOther = static_cast<int>(text::kPairEndCount),  // a reason word this program does not know
};
inline constexpr int kEndReasonCount = static_cast<int>(EndReason::kOther) + 1;
inline constexpr int kAccountPasses = 6;
EndReason EndReasonOf(const PairRecord& pair);
EndReason EndReasonOf(const Results& results, const PairOutcome& pair);
std::string_view EndReasonWords(EndReason reason);

// The pairs of a run by reason and the pass they ended in; pairs that went
// through the correlation check count in pass 6.
struct PairAccount {
  std::int64_t examined = 0;
  std::array<std::array<std::int64_t, kAccountPasses>, kEndReasonCount> ended{};
  std::int64_t Total(EndReason reason) const;
};
PairAccount AccountOf(const Results& results);

// "completed", "ended by error 53: ...".
std::string RunEndText(const Results& results);

// "3", or "3 = stimme zu" when the codebook has a value label.
std::string CodeWithLabel(const ReportModel& model, const std::string& name, int code);

// Retained pairs in the order of the sorted result lines; pairs whose line
// is missing (a run without its end) follow in the order examined.
std::vector<const PairRecord*> RetainedInResultOrder(const Results& results);

// Reals of the run for people: "12.75" (two decimals, exact rounding).
std::string RealText(float value);

// `scales`: the pair's scales and new variable names, when known.
void WritePairSection(const ReportModel& model, const PairRecord& pair, const SyntaxSources& syntax,
                      const PairScales* scales, Markup* markup);
void WriteGlossary(Markup* markup);
void WriteFindings(const ReportModel& model, const std::vector<const PairRecord*>& retained,
                   Markup* markup);
void WriteRunSettings(const ReportModel& model, Markup* markup);

}  // namespace report

#endif  // REPORT_HTML_REPORT_PARTS_H_
