#include "workbench/pass_record.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "workbench/pass_state.h"
#include "workbench/rounding.h"
#include "workbench/run_state.h"
#include "workbench/stage_exits.h"
#include "workbench/table_index.h"

namespace workbench {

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

bool NormalClosing(StructureEntry entry) {
  return entry == StructureEntry::kNormal || entry == StructureEntry::kRejectedAfterRecode;
}

// Every code present in the first cycle has been counted in CyclesPresent
// at least once; codes combined away later keep their count.
std::vector<std::int32_t> CodesBeforeCombination(const PassState& pass) {
  std::vector<std::int32_t> codes;
  for (int c = 0; c <= pass.scaledCodeMax && At(c) < pass.CyclesPresent.size(); ++c) {
    if (pass.CyclesPresent[At(c)] >= 1.0f) codes.push_back(c);
  }
  return codes;
}

std::vector<std::int32_t> CodesLeft(const PassState& pass) {
  std::vector<std::int32_t> codes;
  for (int c = 0; c <= pass.scaledCodeMax && At(c) < pass.ScaledSeen.size(); ++c) {
    if (pass.ScaledSeen[At(c)] != 0.0f) codes.push_back(c);
  }
  return codes;
}

std::vector<ElseCode> CodesSentToCaseElse(const RunState& run, const PassRecord& record) {
  std::vector<std::int32_t> listed;
  for (const FragmentLine& line : record.fragment) {
    listed.insert(listed.end(), line.codes.begin(), line.codes.end());
  }
  std::sort(listed.begin(), listed.end());
  std::vector<ElseCode> codes;
  for (std::int32_t code : record.codesBefore) {
    if (std::binary_search(listed.begin(), listed.end(), code)) continue;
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
  table.rows = CodesLeft(pass);
  for (int x = 0; x <= pass.referenceCodeMax && At(x) < pass.ReferenceSeen.size(); ++x) {
    if (pass.ReferenceSeen[At(x)] != 0) table.columns.push_back(x);
  }
  table.counts.reserve(table.rows.size());
  for (std::int32_t y : table.rows) {
    std::vector<std::int32_t>& row = table.counts.emplace_back();
    row.reserve(table.columns.size());
    for (std::int32_t x : table.columns) row.push_back(pass.CrossCounts(y, x));
  }
  return table;
}

PassRecord CompletedPassRecord(const RunState& run, PassState& pass, StructureEntry entry) {
  PassRecord record = std::move(pass.record);
  record.pass = run.passIndex;
  record.scaled = run.scaledVar;
  record.over = run.referenceVar;
  record.passed = !(run.passResult < run.passThreshold);
  record.reason = PassReasonOf(entry, record.passed);
  if (record.reason != PassReason::kScaleRejected) record.rejection = ScaleRejection::kNone;

  // The CHI2 line shows the sum, or -1 after a dichotomy; a rejected scale
  // and the early abort write no such line.
  if (NormalClosing(entry) || entry == StructureEntry::kFewCategories) {
    if (record.chiSquare) record.chiSquarePrinted = RoundToInt(*record.chiSquare);
  } else if (entry == StructureEntry::kDichotomy) {
    record.chiSquarePrinted = RoundToInt(run.passResult);
  }

  record.categoriesAfter = pass.categoryCount;
  record.referenceCategories = pass.referenceCategoryCount;
  record.degreesOfFreedom = (pass.referenceCategoryCount - 1) * (pass.categoryCount - 1);
  record.threshold = run.passThreshold;
  record.codesBefore = CodesBeforeCombination(pass);
  record.codesAfter = CodesLeft(pass);
  for (int e = 1; e <= pass.combinationCount; ++e) {
    record.combinations.push_back(CombinationEntry{pass.keptCode[At(e)], pass.mergedCode[At(e)]});
  }
  record.ties = pass.tieCount;
  record.chainBreaks = RoundToInt(std::floor(pass.breakCount));

  record.fragmentWritten = NormalClosing(entry) || entry == StructureEntry::kDichotomy;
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
    for (int c = 0; c < scatter.cols(); ++c) row.push_back(static_cast<std::int64_t>(scatter(r, c)));
    record.scatter.push_back(std::move(row));
  }
  return record;
}

}  // namespace workbench
