#include "text/clock_text.h"
#include "text/console.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "workbench/case_pairs.h"
#include "workbench/file_numbers.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

int CodeMaxForWidth(float width) {
  if (width == 1.0f || width == 2.0f) return 99;
  if (width == 3.0f) return 999;
  return 0;
}

void WriteHeader(text::TextWriter& out, const VariableSpec& scaled, const VariableSpec& reference,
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

// The map a pass looks a code up in: passes 3 to 6 count the codes already
// recoded by the scales of earlier passes.
std::int32_t Recoded(const RunState& run, int map, std::int32_t code) {
  if (map == 0) return code;
  if (code < 0 || code > kMaxCode) return -1;
  return RoundToInt(run.RecodeMap[static_cast<std::size_t>(map)][static_cast<std::size_t>(code)]);
}

}  // namespace

void CrossTabulate(RunState& run, PassState& pass) {
  const VariableSpec& scaled = run.variables[static_cast<std::size_t>(run.scaledVar)];
  const VariableSpec& reference = run.variables[static_cast<std::size_t>(run.referenceVar)];
  WriteHeader(ConsoleOut(run), scaled, reference, run.passIndex, "UEBER ");

  pass.referenceCodeMax = CodeMaxForWidth(reference.width);
  pass.scaledCodeMax = CodeMaxForWidth(scaled.width);
  pass.CrossCounts = Table2<std::int32_t>(pass.scaledCodeMax + 1, pass.referenceCodeMax + 1);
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
  const int xMax = pass.referenceCodeMax;
  const int yMax = pass.scaledCodeMax;
  ForEachCountedCase(run, files, run.referenceVar, run.scaledVar,
                     [&](std::int32_t x, std::int32_t y) {
                       x = Recoded(run, referenceMap, x);
                       y = Recoded(run, scaledMap, y);
                       // A code without a place in the tables is left out.
                       if (x < 0 || x > xMax || y < 0 || y > yMax) return;
                       pass.CrossCounts(y, x) += 1;
                       pass.ScaledSeen[static_cast<std::size_t>(y)] = 1.0f;
                       pass.ReferenceSeen[static_cast<std::size_t>(x)] = 1;
                     });

  if (run.passIndex == 1) run.files->OpenOutput(kListingFile, "e:" + run.pairListingName);
  if (run.passIndex == 1 || run.passIndex == 2) run.files->OpenAppend(kSummaryFile, kSummaryName);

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
