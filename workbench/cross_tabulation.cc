#include <algorithm>
#include <vector>

#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/case_pairs.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/rounding.h"
#include "workbench/seen_flags.h"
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

// The code a pass counts a present code under: passes 3 to 6 count the
// codes already recoded by the scales of earlier passes. -1 for a code
// without a place in the pass tables, whose case is left out. Looked up
// only for codes that some counted case has, when the fold below first
// needs them, so that a pair depends on the map entries of the codes it
// counts and on no others (carried_state.h).
class CountedCodes {
 public:
  CountedCodes(const RunState& run, const CaseColumn& column, int map, int codeMax)
      : run_(run), column_(column), map_(map), codeMax_(codeMax),
        counted_(column.presentCodes.size(), kNotLookedUp) {}

  std::size_t size() const { return counted_.size(); }
  std::int32_t operator[](std::size_t place) {
    std::int32_t& c = counted_[place];
    if (c == kNotLookedUp) {
      const std::int16_t code = column_.presentCodes[place];
      std::int32_t to = code;
      if (map_ != 0) {
        to = RoundToInt(run_.carried.Read(CarriedTable::kRecodeMap, map_, code));
      }
      c = (to < 0 || to > codeMax_) ? -1 : to;
    }
    return c;
  }

 private:
  static constexpr std::int32_t kNotLookedUp = -2;
  const RunState& run_;
  const CaseColumn& column_;
  int map_;
  int codeMax_;
  std::vector<std::int32_t> counted_;
};

// Counts the cases of the pair once, for all of its passes: the counting is
// the same in every pass but for the roles and the recode maps, which only
// decide where a count goes.
void CountPair(RunState& run, const CasePair& files) {
  if (!run.effects->NegativesSettled(run.referenceVar, *files.reference) ||
      !run.effects->NegativesSettled(run.scaledVar, *files.scaled)) {
    // The first negative code of each variable is reported once, where the
    // walk over the cases meets it; the later passes of the pair meet no
    // other.
    ForEachCountedCase(run, files, run.referenceVar, run.scaledVar, [](std::int32_t, std::int32_t) {});
  }
  CountPlaces(files, run.referenceVar, run.scaledVar, run.pairCounts);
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
    ZeroedCells<std::int32_t>& spare = run.spareCrossCounts[static_cast<std::size_t>(shape)];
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
  // the rows its log names. Every other row is still zero. Both write only
  // the columns of the reference codes seen.
  const std::size_t cols = static_cast<std::size_t>(table.cols());
  const std::vector<std::size_t> seenColumns = SeenCodes<std::size_t>(pass.ReferenceSeen, pass.ReferenceCodesSeenUpTo());
  auto clearRow = [&](std::int32_t y) {
    if (y < 0 || y >= table.rows()) return;
    std::int32_t* row = table.data() + static_cast<std::size_t>(y) * cols;
    for (const std::size_t x : seenColumns) row[x] = 0;
  };
  for (const std::int32_t y : SeenCodes<std::int32_t>(pass.ScaledSeen, pass.ScaledCodesSeenUpTo())) clearRow(y);
  for (std::size_t i = 1; i <= static_cast<std::size_t>(std::max(pass.combinationCount, 0)); ++i) {
    if (i < pass.mergedCode.size()) clearRow(pass.mergedCode[i]);
    if (i < pass.keptCode.size()) clearRow(pass.keptCode[i]);
  }
  run.spareCrossCounts[static_cast<std::size_t>(shape)] = table.TakeCells();
}

void CrossTabulate(RunState& run, PassState& pass) {
  const Variable& scaled = run.answers.variables[static_cast<std::size_t>(run.scaledVar)];
  const Variable& reference = run.answers.variables[static_cast<std::size_t>(run.referenceVar)];
  WriteHeader(run.effects->Console(), scaled, reference, run.passIndex, "UEBER ");

  pass.referenceCodeMax = CodeMaxForWidth(reference.width);
  pass.scaledCodeMax = CodeMaxForWidth(scaled.width);
  pass.CrossCounts = ZeroedCrossCounts(run, pass.scaledCodeMax + 1, pass.referenceCodeMax + 1);
  pass.ScaledSeen.assign(static_cast<std::size_t>(pass.scaledCodeMax) + 1, 0.0f);
  pass.ReferenceSeen.assign(static_cast<std::size_t>(pass.referenceCodeMax) + 1, 0);
  pass.scaledSeenHigh = pass.referenceSeenHigh = -1;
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
  // A new pair is counted at its first pass (a pair's passes follow each
  // other with nothing in between).
  if (run.passIndex == 1 || !CountsOfPair(run.pairCounts, run.referenceVar, run.scaledVar)) {
    CountPair(run, files);
  }
  CountedCodes xOf(run, *files.reference, referenceMap, pass.referenceCodeMax);
  CountedCodes yOf(run, *files.scaled, scaledMap, pass.scaledCodeMax);
  // The counts of the pair go where this pass's roles and maps put them.
  const RunState::PairCounts& counts = run.pairCounts;
  const bool sameRoles = counts.referenceVar == run.referenceVar;
  const std::size_t cols = static_cast<std::size_t>(pass.referenceCodeMax) + 1;
  for (std::size_t b = 0; b < yOf.size(); ++b) {
    for (std::size_t a = 0; a < xOf.size(); ++a) {
      const std::int32_t n = sameRoles ? counts.cells[b * counts.cols + a] : counts.cells[a * counts.cols + b];
      if (n == 0) continue;
      const std::int32_t y = yOf[b];
      if (y < 0) break;
      const std::int32_t x = xOf[a];
      if (x < 0) continue;
      pass.CrossCounts.data()[static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x)] += n;
      pass.ScaledSeen[static_cast<std::size_t>(y)] = 1.0f;
      pass.ReferenceSeen[static_cast<std::size_t>(x)] = 1;
      pass.scaledSeenHigh = std::max(pass.scaledSeenHigh, y);
      pass.referenceSeenHigh = std::max(pass.referenceSeenHigh, x);
    }
  }

  // The pair's listing is held in memory while its passes run: most pairs
  // fail a pass, and a failed pair leaves no listing. Only a pair through
  // all six passes has its file written (pass_result), so the open checks
  // that the file could be created, and reports it now if not.
  if (run.passIndex == 1) run.effects->OpenHeld(kListingFile, "e:" + run.pairListingName);
  if (run.passIndex == 1 || run.passIndex == 2) run.effects->OpenSummary();

  if (run.passIndex == 1) run.effects->ListingDateLine();
  WriteHeader(run.effects->Listing(), scaled, reference, run.passIndex, "ueber ");
}

}  // namespace workbench
