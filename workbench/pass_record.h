// What one pass of a pair decided and what the correlation check found, as
// plain records. The stages fill the parts only they know while they run
// (the rejecting test, the fragment's lines, the chi-square sum); the rest is
// read off the pass state when the pass has ended. The results writer reads
// them; nothing in the run reads them back.
#ifndef WORKBENCH_PASS_RECORD_H_
#define WORKBENCH_PASS_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

struct RunState;
struct PassState;
enum class StructureEntry;  // stage_exits.h
template <typename T>
class Table2;

enum class PassReason {
  kThresholdPassed,
  kBelowThreshold,
  kNoStructure,
  kDichotomy,
  kConstantCategory,
  kConstantCategoryPassed,
  kScaleRejected,
};

enum class ScaleRejection {
  kNone,
  kNoScaleFactor,
  kValueOutOfRange,
  kNoMiddleValue,
  kKeptCategoryNotMiddle,
  kTooFewChanges,
  kNotReproduced,
  kNotMonotonic,
};

struct CombinationEntry {
  std::int32_t kept = 0;
  std::int32_t merged = 0;
};

// One CASE line of the recode fragment: the category's own code, then the
// codes combined into it, in listed order.
struct FragmentLine {
  int position = 0;
  std::vector<std::int32_t> codes;
  std::int32_t value = 0;
};

// A code present in the pass that no CASE line lists, and the value the
// recode table holds for it after the pass.
struct ElseCode {
  std::int32_t code = 0;
  float mapValue = 0.0f;
};

// The cross table as first counted, before any combination: present codes
// only, the counts row after row in one list.
struct CountedTable {
  std::vector<std::int32_t> rows;     // scaled codes
  std::vector<std::int32_t> columns;  // reference codes
  std::vector<std::int32_t> counts;   // [row * columns.size() + column]
};

struct PassRecord {
  // Written while the pass runs.
  CountedTable table;                                // PairAnalysis, after CrossTabulate
  ScaleRejection rejection = ScaleRejection::kNone;  // ScaleReport: the test that rejected the scale
  std::optional<float> logTotal;                     // ScaleReport, when the logs are defined
  std::vector<float> logCumulated;                   // ScaleReport: by position - 1, from 0
  std::vector<FragmentLine> fragment;                // GenerateRecodeFragment
  std::optional<float> chiSquare;                    // StructureTest, once the sum is formed

  // Read off the pass state at its end (CompletePassRecord).
  int pass = 0;
  int scaled = 0;
  int over = 0;
  bool passed = false;
  PassReason reason = PassReason::kBelowThreshold;
  std::optional<std::int32_t> chiSquarePrinted;
  std::int32_t degreesOfFreedom = 0;
  float threshold = 0.0f;
  int categoriesAfter = 0;
  int referenceCategories = 0;
  std::vector<std::int32_t> codesBefore;
  std::vector<std::int32_t> codesAfter;
  std::vector<CombinationEntry> combinations;
  int ties = 0;
  std::int32_t chainBreaks = 0;
  bool fragmentWritten = false;
  std::vector<ElseCode> caseElse;
};

// Written by CorrelationCheck.
struct CorrelationRecord {
  bool defined = false;
  float r12 = 0.0f, r34 = 0.0f, r56 = 0.0f;  // meaningful when defined
  bool retained = false;
  std::vector<std::vector<std::int64_t>> scatter;  // [j's second-scale value][i's]
};

// How the pair in hand ended, kept with or without a results file: the
// last pass run and why it ended, then whether the correlation check ran
// and kept the pair.
struct PairEnding {
  int pass = 0;                                    // PairAnalysis
  PassReason reason = PassReason::kBelowThreshold;  // PairAnalysis
  bool checked = false;                            // CorrelationCheck
  bool retained = false;                           // CorrelationCheck
};

// The records of the pair in hand: passes appended by PairAnalysis, the
// check by CorrelationCheck; cleared by the pair loop before each pair. The
// passes and the check are kept only for a results file, the ending always.
struct PairRecord {
  int i = 0;
  int j = 0;
  std::string listing;
  std::vector<PassRecord> passes;
  std::optional<CorrelationRecord> check;
  PairEnding ending;
};

// Why a pass that ended through `entry` ended, `passed` or not.
PassReason PassReasonOf(StructureEntry entry, bool passed);

// The pass's record, taken out of the pass state and completed from it once
// the pass has ended through `entry` (run.passResult is final by then). Its
// counted table is in it already (CountedTableOf).
PassRecord CompletedPassRecord(const RunState& run, PassState& pass, StructureEntry entry);

CorrelationRecord CorrelationRecordOf(bool defined, float r12, float r34, float r56, bool retained,
                          const Table2<float>& scatter);

// The cross table of a pass just counted.
CountedTable CountedTableOf(const PassState& pass);


}  // namespace workbench

#endif  // WORKBENCH_PASS_RECORD_H_
