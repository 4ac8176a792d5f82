// The scale report: the ordered categories of the scaled variable become a
// three-step scale through the cumulated logarithms of their neighbour
// correlations. Writes the code line, the correlation lines and the table
// "Skalierung von hinten:" into the pair listing and applies the tests by
// which a pass rejects its scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "text/answers.h"
#include "text/field_text.h"
#include "text/number_text.h"
#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_effects.h"
#include "workbench/rounding.h"
#include "workbench/stages.h"
#include "workbench/table_index.h"

namespace workbench {

namespace {

constexpr text::FieldFormat kSignedFraction = text::FieldFormat::Of("+.####");
constexpr text::FieldFormat kSignedFourDecimals = text::FieldFormat::Of("+#.####");

// The logarithm is taken in double on the stored float and rounded back
// once, so the scale does not depend on the C library's single-precision log.
float Ln(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

// A category index held as a real, rounded to its slot.

struct ScaleView {
  const RunState& run;
  const PassState& pass;
  int p;  // the pass: its row of the carried tables

  // Code of the category at scale position k.
  float Code(int k) const {
    return run.carried.Read(CarriedTable::kPresentCode, p, RoundToInt(pass.ScaleOrder[At(k)]));
  }
  // Correlation of the categories at scale positions a and b.
  float R(int a, int b) const {
    return pass.ProfileCorrelation(RoundToInt(pass.ScaleOrder[At(a)]),
                                   RoundToInt(pass.ScaleOrder[At(b)]));
  }
  // The argument of the logarithm between positions a and b.
  float Arg(int a, int b) const { return R(a, b) * 0.5f + 0.5f; }
};

// One code every six columns, in scale order.
void WriteCodeLine(text::TextWriter& listing, const ScaleView& view, int last) {
  for (int k = 1; k <= last; ++k) {
    listing.TabTo(6 * k);
    listing.WriteItem(text::NumberPrintText(view.Code(k)));
  }
  listing.EndLine();
}

// The triangle of correlations is shown only for three categories; for any
// other count not even its line ends are written.
void WriteCorrelationTriangle(text::TextWriter& listing, const ScaleView& view, float K,
                              int last) {
  if (K != 3.0f) return;
  for (int a = 1; a <= last - 1; ++a) {
    for (int b = a + 1; b <= last; ++b) {
      listing.TabTo(6 * b);
      listing.WriteItem(text::FieldText(kSignedFraction, view.R(b, a)));
    }
    listing.EndLine();
  }
}

// The sum of the neighbours' logarithms, which scales the values. A
// correlation of -1 (or NaN) has no logarithm, and a total of 0 gives no
// scale factor: either makes the scale unusable.
struct LogTotal {
  float value = 0.0f;
  bool usable = false;
};

LogTotal SumNeighbourLogs(const ScaleView& view, int last) {
  LogTotal total;
  for (int k = 1; k <= last - 1; ++k) {
    const float arg = view.Arg(k + 1, k);
    if (!(arg > 0.0f)) return total;
    total.value = total.value + Ln(arg);
  }
  total.usable = total.value != 0.0f;
  return total;
}

// The top value of the scale: the scatter maximum of the pass's axis, which
// passes 1 and 2 fix at 2 for the correlation check.
float ScaleMaximum(RunState& run, int p) {
  if (p == 1) run.carried.Write(CarriedValue::kScatterRowMax, 2.0f);
  if (p == 2) run.carried.Write(CarriedValue::kScatterColMax, 2.0f);
  return run.carried.Read((p % 2 == 1) ? CarriedValue::kScatterRowMax : CarriedValue::kScatterColMax);
}

// What the forward values show about the scale.
struct ForwardValues {
  bool outOfRange = false;        // rounding pushed a value past the scale
  bool middleSeen = false;        // some value is 1
  bool specialCodeFound = false;  // no combination, or a code above the top or special
  int keptPosition = 0;           // position of the last combination's kept code
  std::vector<float> logCumulated;  // by position - 1: the cumulated logarithm, 0 first
};

// Stores the scale values, 0 at position 1 up to the maximum at K.
ForwardValues StoreForwardValues(RunState& run, const ScaleView& view, int last,
                                 float scaleFactor, float scaleMax) {
  ForwardValues forward;
  forward.logCumulated.assign(1, 0.0f);
  const PassState& pass = view.pass;
  const Variable& scaled = run.answers.variables[At(run.scaledVar)];
  const int entries = pass.combinationCount;
  float logCum = 0.0f;
  for (int k = 1; k <= last - 1; ++k) {
    logCum = logCum + Ln(view.Arg(k + 1, k));
    forward.logCumulated.push_back(logCum);
    const float product = logCum * scaleFactor;
    const std::int32_t v = RoundToInt(product);
    run.carried.Write(CarriedTable::kScaleValue, view.p, k + 1, static_cast<float>(v));
    // Rounding can push a correlation past 1 and a value past the scale.
    if (v < 0 || static_cast<float>(v) > scaleMax) forward.outOfRange = true;
    if (v == 1) forward.middleSeen = true;
    const float code = view.Code(k);
    if (entries >= 1 && static_cast<float>(pass.keptCode[At(entries)]) == code) {
      forward.keptPosition = k;
    }
    if (entries == 0 || code > scaled.topCode ||
        code == static_cast<float>(text::WholeNumberValue(scaled.specialCode))) {
      forward.specialCodeFound = true;
    }
  }
  return forward;
}

// Passes 3 and 4 recode the other variable by an earlier scale; their scale
// must use the middle value, and without a special code the kept category
// of the last combination must carry it.
bool UsableForRecoding(const RunState& run, int row, const ForwardValues& forward) {
  if (!forward.middleSeen) return false;
  return forward.specialCodeFound ||
         run.carried.Read(CarriedTable::kScaleValue, row, forward.keptPosition) == 1.0f;
}

// Writes the table counted from the back, the mirror image of the stored
// values. Passes 5 and 6 tabulate earlier scales, so their codes themselves
// are values 0..scaleMax and must reproduce the new scale, read either way
// while no code 0 has been met from the back; returns whether they do
// (always true for the other passes).
bool WriteBackwardTable(text::TextWriter& listing, const ScaleView& view, int last,
                        float scaleFactor, float scaleMax, bool reproduce) {
  listing.WriteLiteral("Skalierung von hinten:");
  listing.EndLine();
  listing.WriteLiteral("Kateg.");
  listing.WriteLiteral("  r diago.");
  listing.WriteLiteral("  LN direkt");
  listing.WriteLiteral("  LN Kum.");
  listing.WriteLiteral("  Wert");
  listing.EndLine();
  float logCum = 0.0f;
  bool zeroSeen = false;
  bool reproduced = true;
  for (int k = last; k >= 2; --k) {
    if (k == last) {
      listing.WriteItem(text::NumberPrintText(view.Code(last)));
      listing.WriteItem(text::FieldText(kSignedFourDecimals, 0.0f));
      listing.WriteItem(text::FieldText(kSignedFourDecimals, 0.0f));
      listing.WriteItem(text::FieldText(kSignedFourDecimals, logCum));
      listing.WriteItem(text::NumberPrintText(std::int32_t{0}));
      listing.EndLine();
    }
    const float r = view.R(k - 1, k);
    const float d = Ln(r * 0.5f + 0.5f);
    logCum = logCum + d;
    const float product = logCum * scaleFactor;
    const std::int32_t w = RoundToInt(product);
    const float before = view.Code(k - 1);
    if (reproduce) {
      if (view.Code(k) == 0.0f) zeroSeen = true;
      const float wReal = static_cast<float>(w);
      const bool direct = before == wReal;
      const bool mirrored = before == scaleMax - wReal && !zeroSeen;
      if (!direct && !mirrored) reproduced = false;
    }
    listing.WriteItem(text::NumberPrintText(before));
    listing.WriteItem(text::FieldText(kSignedFourDecimals, r));
    listing.WriteItem(text::FieldText(kSignedFourDecimals, d));
    listing.WriteItem(text::FieldText(kSignedFourDecimals, logCum));
    listing.WriteItem(text::NumberPrintText(w));
    listing.EndLine();
  }
  listing.EndLine();
  return reproduced;
}

// The change count runs over the whole run for each pass index: once the
// earlier pairs have reached two changes, a 0-to-2 scale is let through.
bool EnoughValueChanges(RunState& run, int row, int last) {
  int changes = 0;
  for (int k = 1; k <= last; ++k) {
    if (run.carried.Read(CarriedTable::kScaleValue, row, k) !=
        run.carried.Read(CarriedTable::kScaleValue, row, k - 1)) {
      ++changes;
    }
  }
  return run.carried.AddValueChanges(row, changes);
}

// Passes 5 and 6: the earlier values must run one way along the scale.
bool RunsOneWay(const ScaleView& view, int last) {
  bool rises = false;
  bool falls = false;
  for (int k = 2; k <= last; ++k) {
    if (view.Code(k) > view.Code(k - 1)) rises = true;
    if (view.Code(k) < view.Code(k - 1)) falls = true;
  }
  return !(rises && falls);
}

// The results file names the test that rejected the scale.
ScaleExit Rejected(PassState& pass, ScaleExit exit, ScaleRejection test) {
  pass.record.rejection = test;
  return exit;
}

}  // namespace

ScaleExit ScaleReport(RunState& run, PassState& pass) {
  const int p = run.passIndex;
  const int row = p;
  const float K = pass.categoryCountReal;
  const int last = RoundToInt(K);
  const ScaleView view{run, pass, row};
  text::TextWriter& listing = run.effects->Listing();

  WriteCodeLine(listing, view, last);
  WriteCorrelationTriangle(listing, view, K, last);
  if (K < 3.0f) return ScaleExit::kFewCategories;

  constexpr ScaleExit kAtOnce = ScaleExit::kRejectedAtOnce;
  const LogTotal total = SumNeighbourLogs(view, last);
  if (!total.usable) return Rejected(pass, kAtOnce, ScaleRejection::kNoScaleFactor);
  const float scaleMax = ScaleMaximum(run, p);
  const float scaleFactor = scaleMax / total.value;
  pass.record.logTotal = total.value;

  ForwardValues forward = StoreForwardValues(run, view, last, scaleFactor, scaleMax);
  pass.record.logCumulated = std::move(forward.logCumulated);
  if (forward.outOfRange) return Rejected(pass, kAtOnce, ScaleRejection::kValueOutOfRange);
  if ((p == 3 || p == 4) && !UsableForRecoding(run, row, forward)) {
    return Rejected(pass, kAtOnce,
                    forward.middleSeen ? ScaleRejection::kKeptCategoryNotMiddle
                                       : ScaleRejection::kNoMiddleValue);
  }

  const bool reproduce = (p == 5 || p == 6);
  const bool reproduced = WriteBackwardTable(listing, view, last, scaleFactor, scaleMax, reproduce);
  if (!EnoughValueChanges(run, row, last)) {
    return Rejected(pass, kAtOnce, ScaleRejection::kTooFewChanges);
  }
  if (reproduce && !reproduced) {
    return Rejected(pass, ScaleExit::kRejectedAfterRecode, ScaleRejection::kNotReproduced);
  }
  if (reproduce && !RunsOneWay(view, last)) {
    return Rejected(pass, ScaleExit::kRejectedAfterRecode, ScaleRejection::kNotMonotonic);
  }
  return ScaleExit::kToRecode;
}

}  // namespace workbench
