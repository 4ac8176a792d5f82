/*
 * Turns the state of a finished pass into a plain record. CountedTableOf copies the cross table
 * while the flags still show the codes as first counted, and the stages add their own findings to
 * the record held inside the pass state. CompletedPassRecord then moves that record out and adds
 * the outcome, the codes before and after combination and the codes left to CASE ELSE. Both code
 * lists are filtered from the counted rows, so the table has to be in the record before that.
 * CorrelationRecordOf copies the findings of the correlation check in the same way.
 */
#include "workbench/pass_record.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "workbench/pass_state.h"
#include "workbench/rounding.h"
#include "workbench/seen_flags.h"
#include "workbench/run_state.h"
#include "workbench/stage_exits.h"
#include "workbench/table_index.h"

namespace workbench {

// The way out decides first; `passed` matters for an early abort and for the normal end and is
// ignored otherwise. An early abort with result 0 passes against a threshold of 0 and fails
// against 4.
PassReason PassReasonOf(StructureEntry entry, bool passed) {
  switch (entry) {
    case StructureEntry::kEarlyAbort:
      return passed ? PassReason::kConstantCategoryPassed : PassReason::kConstantCategory;
    case StructureEntry::kFewCategories:
      return PassReason::kNoStructure;
    case StructureEntry::kDichotomy:
      return PassReason::kDichotomy;
    case StructureEntry::kRejectedAtOnce:
    case StructureEntry::kRejectedAfterRecode:
      return PassReason::kScaleRejected;
    case StructureEntry::kNormal:
      break;
  }
  return passed ? PassReason::kThresholdPassed : PassReason::kBelowThreshold;
}

namespace {

// Both ways out come after the recode, so there is a fragment and a chi-square sum to record, even
// though the rejected scale fails the pass.
bool NormalClosing(StructureEntry entry) {
  return entry == StructureEntry::kNormal || entry == StructureEntry::kRejectedAfterRecode;
}

// The counted rows whose entry in `seen` meets `kept`: codes only leave a
// pass's tables, so those present later are among the rows first counted.
template <typename Kept>
std::vector<std::int32_t> CountedRowsWhere(const PassRecord& record, Kept kept) {
  std::vector<std::int32_t> codes;
  codes.reserve(record.table.rows.size());
  for (std::int32_t c : record.table.rows) {
    if (kept(At(c))) codes.push_back(c);
  }
  return codes;
}

std::vector<ElseCode> CodesSentToCaseElse(const RunState& run, const PassRecord& record) {
  // The listed codes are sorted for the binary search, while the answer keeps the order of
  // codesBefore. With 3, 5, 1 and 2 listed and 1, 2, 3, 5 and 7 present, just 7 is returned.
  std::vector<std::int32_t> listed;
  listed.reserve(record.codesBefore.size());
  for (const FragmentLine& line : record.fragment) {
    listed.insert(listed.end(), line.codes.begin(), line.codes.end());
  }
  std::sort(listed.begin(), listed.end());
  std::vector<ElseCode> codes;
  for (std::int32_t code : record.codesBefore) {
    if (std::binary_search(listed.begin(), listed.end(), code)) continue;
    // A code outside 0..kMaxCode is not looked up in the recode table and is recorded with 0.
    const float mapped = code >= 0 && code <= kMaxCode
                             ? run.carried.Read(CarriedTable::kRecodeMap, record.pass, code)
                             : 0.0f;
    codes.push_back(ElseCode{code, mapped});
  }
  return codes;
}

}  // namespace

CountedTable CountedTableOf(const PassState& pass) {
  CountedTable table;
  table.rows = SeenCodes<std::int32_t>(pass.ScaledSeen, pass.ScaledCodesSeenUpTo());
  table.columns = SeenCodes<std::int32_t>(pass.ReferenceSeen, pass.ReferenceCodesSeenUpTo());
  table.counts.reserve(table.rows.size() * table.columns.size());
  for (std::int32_t y : table.rows) {
    // Two present codes that never occur together still get their 0, which keeps every row
    // columns.size() long.
    for (std::int32_t x : table.columns) table.counts.push_back(pass.CrossCounts(y, x));
  }
  return table;
}

PassRecord CompletedPassRecord(const RunState& run, PassState& pass, StructureEntry entry) {
  // The move empties the pass state's record, so a pass can be completed once.
  PassRecord record = std::move(pass.record);
  record.pass = run.passIndex;
  record.scaled = run.scaledVar;
  record.over = run.referenceVar;
  // A result equal to the threshold passes, the same test by which StructureTest fails a pass.
  record.passed = !(run.passResult < run.passThreshold);
  record.reason = PassReasonOf(entry, record.passed);
  if (record.reason != PassReason::kScaleRejected) record.rejection = ScaleRejection::kNone;

  // The CHI2 line shows the sum, or -1 after a dichotomy; a rejected scale
  // and the early abort write no such line.
  if (NormalClosing(entry) || entry == StructureEntry::kFewCategories) {
    // The stored sum is used because passResult may already be -1: a sum of 80 under a scale
    // rejected after its recode is still shown as 80.
    if (record.chiSquare) record.chiSquarePrinted = RoundToInt(*record.chiSquare);
  } else if (entry == StructureEntry::kDichotomy) {
    record.chiSquarePrinted = RoundToInt(run.passResult);
  }

  record.categoriesAfter = pass.categoryCount;
  record.referenceCategories = pass.referenceCategoryCount;
  record.degreesOfFreedom = (pass.referenceCategoryCount - 1) * (pass.categoryCount - 1);
  record.threshold = run.passThreshold;
  // Every code present in the first cycle has been counted in
  // CyclesPresent at least once; codes combined away later keep their count.
  record.codesBefore = CountedRowsWhere(
      record, [&](std::size_t c) { return c < pass.CyclesPresent.size() && pass.CyclesPresent[c] >= 1.0f; });
  record.codesAfter = CountedRowsWhere(
      record, [&](std::size_t c) { return c < pass.ScaledSeen.size() && pass.ScaledSeen[c] != 0.0f; });
  record.combinations.reserve(static_cast<std::size_t>(std::max(pass.combinationCount, 0)));
  // Entries count from 1; slot 0 of both lists is unused. The max above keeps a negative count
  // from turning into a huge size.
  for (int e = 1; e <= pass.combinationCount; ++e) {
    record.combinations.push_back(CombinationEntry{pass.keptCode[At(e)], pass.mergedCode[At(e)]});
  }
  record.ties = pass.tieCount;
  // Rounded down as in the printed tie line, so 2.7 gives 2.
  record.chainBreaks = RoundToInt(std::floor(pass.breakCount));

  record.fragmentWritten = NormalClosing(entry) || entry == StructureEntry::kDichotomy;
  // Needs codesBefore from above and the fragment lines that came along with the moved record.
  if (record.fragmentWritten) record.caseElse = CodesSentToCaseElse(run, record);
  return record;
}

CorrelationRecord CorrelationRecordOf(bool defined, float r12, float r34, float r56, bool retained,
                          const Table2<float>& scatter) {
  CorrelationRecord record;
  record.defined = defined;
  record.r12 = r12;
  record.r34 = r34;
  record.r56 = r56;
  record.retained = retained;
  for (int r = 0; r < scatter.rows(); ++r) {
    std::vector<std::int64_t> row;
    row.reserve(static_cast<std::size_t>(scatter.cols()));
    // The cast cuts off a fraction rather than rounding it.
    for (int c = 0; c < scatter.cols(); ++c) row.push_back(static_cast<std::int64_t>(scatter(r, c)));
    record.scatter.push_back(std::move(row));
  }
  return record;
}

}  // namespace workbench
