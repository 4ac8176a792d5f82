// The recode generator: the final categorisation of a pass as a SELECT CASE
// block of BASIC source in the pair listing (its CASE lines also on the
// console), and the same mapping in RecodeMap for the later passes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/number_text.h"
#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_effects.h"
#include "workbench/rounding.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

// The walk goes this many levels deep; the last level lists its codes but
// looks no further.
constexpr int kDeepestLevel = 41;
// A merged code 46 is listed, but what was combined into it is not sought.
constexpr std::int32_t kNoDescentCode = 46;

struct Fragment {
  RunState& run;
  PassState& pass;
  int row;  // of the carried tables
  text::TextWriter& listing;
  text::TextWriter& console;

  // One item to both channels; each keeps its own line.
  void Literal(const char* text) {
    listing.WriteLiteral(text);
    console.WriteLiteral(text);
  }
  void Number(float value) {
    const std::string item = text::NumberPrintText(value);
    listing.WriteItem(item);
    console.WriteItem(item);
  }
  void LineEnd() {
    listing.EndLine();
    console.EndLine();
  }

  // The map only has room for codes 0..999; anything else is left out.
  void Map(float code, float value) {
    const std::int32_t c = RoundToInt(code);
    if (c < 0 || c > kMaxCode) return;
    run.carried.Write(CarriedTable::kRecodeMap, row, c, value);
  }

  // A combined code in the current CASE line.
  void ListMerged(std::int32_t merged, float value) {
    Literal(",");
    Number(static_cast<float>(merged));
    Map(static_cast<float>(merged), value);
    pass.record.fragment.back().codes.push_back(merged);
  }

  // Lists every code combined into `target` by the entries `upTo` down to 1,
  // each followed at once by what had been combined into it before.
  void Walk(int level, std::int32_t target, int upTo, float value) {
    for (int e = upTo; e >= 1; --e) {
      const std::size_t i = static_cast<std::size_t>(e);
      if (pass.keptCode[i] != target) continue;
      const std::int32_t merged = pass.mergedCode[i];
      ListMerged(merged, value);
      if (level < kDeepestLevel && merged != kNoDescentCode) Walk(level + 1, merged, e - 1, value);
    }
  }
};

}  // namespace

RecodeExit GenerateRecodeFragment(RunState& run, PassState& pass) {
  const int p = run.passIndex;
  const int row = p;
  const Variable& scaled = run.answers.variables[static_cast<std::size_t>(run.scaledVar)];
  Fragment out{run, pass, row, run.effects->Listing(), run.effects->Console()};

  out.listing.WriteLiteral("SELECT CASE X '");
  out.listing.WriteItem(scaled.name);
  out.listing.WriteItem(text::NumberPrintText(scaled.startColumn));
  out.listing.WriteItem(text::NumberPrintText(scaled.width));
  out.listing.WriteLiteral("Index =");
  out.listing.WriteItem(text::NumberPrintText(std::int32_t{p}));
  out.listing.EndLine();

  const int last = RoundToInt(pass.categoryCountReal);
  bool hasValueOne = false;
  for (int k = 1; k <= last; ++k) {
    const float c0 = run.carried.Read(CarriedTable::kPresentCode, row,
                                      RoundToInt(pass.ScaleOrder[static_cast<std::size_t>(k)]));
    const float v = run.carried.Read(CarriedTable::kScaleValue, row, k);
    out.Map(c0, v);
    out.Literal("CASE");
    out.Number(c0);
    pass.record.fragment.push_back(FragmentLine{k, {RoundToInt(c0)}, RoundToInt(v)});
    // The first level compares the real code itself; deeper levels follow
    // the merged codes of the log.
    for (int e = pass.combinationCount; e >= 1; --e) {
      const std::size_t i = static_cast<std::size_t>(e);
      if (static_cast<float>(pass.keptCode[i]) != c0) continue;
      const std::int32_t merged = pass.mergedCode[i];
      out.ListMerged(merged, v);
      if (merged != kNoDescentCode) out.Walk(2, merged, e - 1, v);
    }
    out.Literal(": C$=mid$(str$(");
    out.Number(v);
    out.Literal("),2,1)");
    out.LineEnd();
    if (v == 1.0f) hasValueOne = true;
  }

  out.listing.WriteLiteral("CASE ELSE: GOSUB 1999:");
  out.listing.EndLine();
  out.listing.WriteLiteral("END SELECT");
  out.listing.EndLine();
  out.listing.WriteLiteral("RETURN 260");
  out.listing.EndLine();

  // A scale without its middle value is only a dichotomy; passes 1 to 4 end
  // here, passes 5 and 6 are judged by the structure test alone.
  if (p < 5 && !hasValueOne) {
    run.passResult = -1.0f;
    out.console.WriteLiteral("Abbruch, Dichotomie");
    out.console.EndLine();
    return RecodeExit::kDichotomy;
  }
  return RecodeExit::kNormal;
}

}  // namespace workbench
