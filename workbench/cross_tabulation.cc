#include <algorithm>
#include <vector>

#include "text/clock_text.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/case_pairs.h"
#include "workbench/file_numbers.h"
#include "workbench/rounding.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

int CodeMaxForWidth(float width) {
  if (width == 1.0f || width == 2.0f) return 99;
  if (width == 3.0f) return 999;
  return 0;
}

void WriteHeader(text::TextWriter& out, const Variable& scaled, const Variable& reference,
                 int passIndex, const char* over) {
  out.WriteItem(scaled.name);
  out.WriteItem(text::NumberPrintText(scaled.startColumn));
  out.WriteItem(text::NumberPrintText(scaled.width));
  out.WriteLiteral(over);
  out.WriteItem(reference.name);
  out.WriteItem(text::NumberPrintText(reference.startColumn));
  out.WriteItem(text::NumberPrintText(reference.width));
  out.WriteLiteral("Index =");
  out.WriteItem(text::NumberPrintText(passIndex));
  out.EndLine();
}

// The codes a pass counts under, indexed by raw code - kLowestCode: passes 3
// to 6 count the codes already recoded by the scales of earlier passes. The
// maps do not change while a pass counts, so each is rounded once into a
// table. -1 marks what leaves its case out: an empty code text, a negative
// code, a code without a place in the pass tables.
std::vector<std::int32_t> CountedCodes(const RunState& run, int map, int codeMax) {
  std::vector<std::int32_t> table(static_cast<std::size_t>(kMaxCode - kLowestCode) + 1, -1);
  for (int code = 0; code <= kMaxCode; ++code) {
    std::int32_t counted = code;
    if (map != 0) {
      counted = RoundToInt(run.RecodeMap[static_cast<std::size_t>(map)][static_cast<std::size_t>(code)]);
    }
    table[static_cast<std::size_t>(code - kLowestCode)] =
        (counted < 0 || counted > codeMax) ? -1 : counted;
  }
  return table;
}

// The spare slot of a table shape, or -1 for a shape that is not kept.
int SpareShape(int scaledCodeMax, int referenceCodeMax) {
  auto side = [](int codeMax) { return codeMax == 999 ? 1 : codeMax == 99 ? 0 : -1; };
  const int rows = side(scaledCodeMax), cols = side(referenceCodeMax);
  return rows < 0 || cols < 0 ? -1 : 2 * rows + cols;
}

Table2<std::int32_t> ZeroedCrossCounts(RunState& run, int rows, int cols) {
  const int shape = SpareShape(rows - 1, cols - 1);
  if (shape >= 0) {
    std::vector<std::int32_t>& spare = run.spareCrossCounts[static_cast<std::size_t>(shape)];
    if (spare.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)) {
      Table2<std::int32_t> table(rows, cols, std::move(spare));
      spare = {};
      return table;
    }
  }
  return Table2<std::int32_t>(rows, cols);
}

}  // namespace

void GiveBackCrossCounts(RunState& run, PassState& pass) {
  Table2<std::int32_t>& table = pass.CrossCounts;
  const int shape = SpareShape(pass.scaledCodeMax, pass.referenceCodeMax);
  if (shape < 0 || table.rows() != pass.scaledCodeMax + 1 || table.cols() != pass.referenceCodeMax + 1) return;
  // Counts go only into rows of codes seen; combining moves them between
  // the rows its log names. Every other row is still zero.
  const std::size_t cols = static_cast<std::size_t>(table.cols());
  auto clearRow = [&](std::int32_t y) {
    if (y < 0 || y >= table.rows()) return;
    std::fill_n(table.data() + static_cast<std::size_t>(y) * cols, cols, 0);
  };
  for (int y = 0; y < table.rows() && static_cast<std::size_t>(y) < pass.ScaledSeen.size(); ++y) {
    if (pass.ScaledSeen[static_cast<std::size_t>(y)] != 0.0f) clearRow(y);
  }
  for (std::size_t i = 1; i <= static_cast<std::size_t>(std::max(pass.combinationCount, 0)); ++i) {
    if (i < pass.mergedCode.size()) clearRow(pass.mergedCode[i]);
    if (i < pass.keptCode.size()) clearRow(pass.keptCode[i]);
  }
  run.spareCrossCounts[static_cast<std::size_t>(shape)] = table.TakeCells();
}

void CrossTabulate(RunState& run, PassState& pass) {
  const Variable& scaled = run.variables[static_cast<std::size_t>(run.scaledVar)];
  const Variable& reference = run.variables[static_cast<std::size_t>(run.referenceVar)];
  WriteHeader(ConsoleOut(run), scaled, reference, run.passIndex, "UEBER ");

  pass.referenceCodeMax = CodeMaxForWidth(reference.width);
  pass.scaledCodeMax = CodeMaxForWidth(scaled.width);
  pass.CrossCounts = ZeroedCrossCounts(run, pass.scaledCodeMax + 1, pass.referenceCodeMax + 1);
  pass.ScaledSeen.assign(static_cast<std::size_t>(pass.scaledCodeMax) + 1, 0.0f);
  pass.ReferenceSeen.assign(static_cast<std::size_t>(pass.referenceCodeMax) + 1, 0);
  pass.CyclesPresent.assign(static_cast<std::size_t>(pass.scaledCodeMax) + 1, 0.0f);

  CasePair files = OpenCasePair(run, run.referenceVar, run.scaledVar);

  int referenceMap = 0, scaledMap = 0;
  switch (run.passIndex) {
    case 3: referenceMap = 2; break;
    case 4: referenceMap = 1; break;
    case 5: referenceMap = 4; scaledMap = 3; break;
    case 6: referenceMap = 3; scaledMap = 4; break;
    default: break;
  }
  const std::vector<std::int32_t> xCounted = CountedCodes(run, referenceMap, pass.referenceCodeMax);
  const std::vector<std::int32_t> yCounted = CountedCodes(run, scaledMap, pass.scaledCodeMax);
  // The counting loop runs once per case of every pass, so it works on plain
  // pointers that the compiler need not reload on every store, and lets the
  // tables leave out empty and negative codes. Only while a negative code
  // still has its one warning to give does it take the case-by-case walk.
  std::int32_t* cells = pass.CrossCounts.data();
  const std::size_t cols = static_cast<std::size_t>(pass.referenceCodeMax) + 1;
  const std::int32_t* xOf = xCounted.data() - kLowestCode;
  const std::int32_t* yOf = yCounted.data() - kLowestCode;
  float* scaledSeen = pass.ScaledSeen.data();
  std::int32_t* referenceSeen = pass.ReferenceSeen.data();
  auto count = [=](std::int32_t rawX, std::int32_t rawY) {
    const std::int32_t x = xOf[rawX];
    const std::int32_t y = yOf[rawY];
    if ((x | y) < 0) return;
    cells[static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x)] += 1;
    scaledSeen[y] = 1.0f;
    referenceSeen[x] = 1;
  };
  if (run.cases.NegativesSettled(run.referenceVar, *files.reference) &&
      run.cases.NegativesSettled(run.scaledVar, *files.scaled)) {
    const std::int16_t* ref = files.reference->codes.data();
    const std::int16_t* scl = files.scaled->codes.data();
    const std::size_t n = std::min(files.reference->codes.size(), files.scaled->codes.size());
    for (std::size_t k = 0; k < n; ++k) count(ref[k], scl[k]);
  } else {
    ForEachCountedCase(run, files, run.referenceVar, run.scaledVar, count);
  }

  // The pair's listing is held in memory while its passes run: most pairs
  // fail a pass, and a failed pair leaves no listing. Only a pair through
  // all six passes has its file written (pass_result), so the open checks
  // that the file could be created, and reports it now if not.
  if (run.passIndex == 1) run.files->OpenHeld(kListingFile, "e:" + run.pairListingName);
  if (run.passIndex == 1 || run.passIndex == 2) run.summaryLine.OpenForAppend(*run.files);

  text::TextWriter& listing = ListingOut(run);
  if (run.passIndex == 1) {
    text::ClockReading now = run.console->platform().Now();
    listing.WriteLiteral("merovant ");
    listing.WriteItem(text::DateText(now));
    listing.WriteLiteral(" ");
    listing.WriteItem(text::TimeText(now));
    listing.EndLine();
  }
  WriteHeader(listing, scaled, reference, run.passIndex, "ueber ");
}

}  // namespace workbench
