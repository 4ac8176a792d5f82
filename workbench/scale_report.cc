// The scale report: the ordered categories of the scaled variable become a
// three-step scale through the cumulated logarithms of their neighbour
// correlations. Writes the code line, the correlation lines and the table
// "Skalierung von hinten:" into the pair listing and applies the tests by
// which a pass rejects its scale.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "text/answers.h"
#include "text/field_text.h"
#include "text/number_text.h"
#include "text/text_writer.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

// The logarithm is taken in double on the stored float and rounded back
// once, so the scale does not depend on the C library's single-precision log.
float Ln(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

std::size_t Index(float real) { return static_cast<std::size_t>(RoundToInt(real)); }

struct ScaleView {
  const RunState& run;
  const PassState& pass;
  std::size_t p;

  // Code of the category at scale position k.
  float Code(int k) const {
    return run.PresentCode[p][Index(pass.ScaleOrder[static_cast<std::size_t>(k)])];
  }
  // Correlation of the categories at scale positions a and b.
  float R(int a, int b) const {
    return pass.ProfileCorrelation(RoundToInt(pass.ScaleOrder[static_cast<std::size_t>(a)]),
                                   RoundToInt(pass.ScaleOrder[static_cast<std::size_t>(b)]));
  }
  // The argument of the logarithm between positions a and b.
  float Arg(int a, int b) const { return R(a, b) * 0.5f + 0.5f; }
};

ScaleExit Reject(PassState& pass) {
  pass.scaleRejected = true;
  return ScaleExit::kRejected;
}

}  // namespace

ScaleExit ScaleReport(RunState& run, PassState& pass) {
  pass.showCombinationLine = true;

  const int p = run.passIndex;
  const std::size_t row = static_cast<std::size_t>(p);
  const float K = pass.categoryCountReal;
  const int last = RoundToInt(K);
  const ScaleView view{run, pass, row};
  text::TextWriter& listing = ListingOut(run);

  // Code line: one code every six columns, in scale order.
  for (int k = 1; k <= last; ++k) {
    listing.TabTo(6 * k);
    listing.WriteItem(text::NumberPrintText(view.Code(k)));
  }
  listing.EndLine();

  // The triangle of correlations is shown only for three categories; for
  // any other count not even its line ends are written.
  if (K == 3.0f) {
    for (int a = 1; a <= last - 1; ++a) {
      for (int b = a + 1; b <= last; ++b) {
        listing.TabTo(6 * b);
        listing.WriteItem(text::FieldText("+.####", view.R(b, a)));
      }
      listing.EndLine();
    }
  }

  if (K < 3.0f) {
    pass.noStructure = true;
    return ScaleExit::kFewCategories;
  }

  // A correlation of -1 (or NaN) has no logarithm, and a total of 0 gives no
  // scale factor: such a scale is rejected before either is used.
  float logTotal = 0.0f;
  bool undefined = false;
  for (int k = 1; k <= last - 1; ++k) {
    float arg = view.Arg(k + 1, k);
    if (!(arg > 0.0f)) {
      undefined = true;
      break;
    }
    logTotal = logTotal + Ln(arg);
  }
  if (undefined || logTotal == 0.0f) return Reject(pass);

  if (p == 1) run.scatterRowMax = 2.0f;
  if (p == 2) run.scatterColMax = 2.0f;
  const float scaleMax = (p % 2 == 1) ? run.scatterRowMax : run.scatterColMax;
  const float scaleFactor = scaleMax / logTotal;

  // Forward pass: the stored values, 0 at position 1 up to scaleMax at K.
  float logCum = 0.0f;
  bool middleSeen = false;
  bool specialCodeFound = false;
  bool outOfRange = false;
  int keptPosition = 0;
  const VariableSpec& scaled = run.variables[static_cast<std::size_t>(run.scaledVar)];
  const int entries = pass.combinationCount;
  for (int k = 1; k <= last - 1; ++k) {
    logCum = logCum + Ln(view.Arg(k + 1, k));
    float product = logCum * scaleFactor;
    std::int32_t v = RoundToInt(product);
    run.ScaleValue[row][static_cast<std::size_t>(k + 1)] = static_cast<float>(v);
    // Rounding can push a correlation past 1 and a value past the scale.
    if (v < 0 || static_cast<float>(v) > scaleMax) outOfRange = true;
    if (v == 1) middleSeen = true;
    const float code = view.Code(k);
    if (entries >= 1 &&
        static_cast<float>(pass.keptCode[static_cast<std::size_t>(entries)]) == code) {
      keptPosition = k;
    }
    if (entries == 0 || code > scaled.topCode ||
        code == static_cast<float>(text::WholeNumberValue(scaled.specialCode))) {
      specialCodeFound = true;
    }
  }
  if (outOfRange) return Reject(pass);

  // Passes 3 and 4 recode the other variable by an earlier scale; their scale
  // must use the middle value, and without a special code the kept category
  // of the last combination must carry it.
  if (p == 3 || p == 4) {
    if (!middleSeen) return Reject(pass);
    if (!specialCodeFound &&
        run.ScaleValue[row][static_cast<std::size_t>(keptPosition)] != 1.0f) {
      return Reject(pass);
    }
  }

  // The table counts from the back, the mirror image of the stored values.
  listing.WriteLiteral("Skalierung von hinten:");
  listing.EndLine();
  listing.WriteLiteral("Kateg.");
  listing.WriteLiteral("  r diago.");
  listing.WriteLiteral("  LN direkt");
  listing.WriteLiteral("  LN Kum.");
  listing.WriteLiteral("  Wert");
  listing.EndLine();
  logCum = 0.0f;
  bool zeroSeen = false;
  const bool reproduce = (p == 5 || p == 6);
  for (int k = last; k >= 2; --k) {
    if (k == last) {
      listing.WriteItem(text::NumberPrintText(view.Code(last)));
      listing.WriteItem(text::FieldText("+#.####", 0.0f));
      listing.WriteItem(text::FieldText("+#.####", 0.0f));
      listing.WriteItem(text::FieldText("+#.####", logCum));
      listing.WriteItem(text::NumberPrintText(std::int32_t{0}));
      listing.EndLine();
    }
    const float r = view.R(k - 1, k);
    const float d = Ln(r * 0.5f + 0.5f);
    logCum = logCum + d;
    const float product = logCum * scaleFactor;
    const std::int32_t w = RoundToInt(product);
    const float before = view.Code(k - 1);
    // Passes 5 and 6 tabulate earlier scales, so the codes themselves are
    // values 0..scaleMax and must reproduce the new scale, read either way
    // while no code 0 has been met from the back.
    if (reproduce) {
      if (view.Code(k) == 0.0f) zeroSeen = true;
      const float wReal = static_cast<float>(w);
      const bool direct = before == wReal;
      const bool mirrored = before == scaleMax - wReal && !zeroSeen;
      if (!direct && !mirrored) pass.scaleRejected = true;
    }
    listing.WriteItem(text::NumberPrintText(before));
    listing.WriteItem(text::FieldText("+#.####", r));
    listing.WriteItem(text::FieldText("+#.####", d));
    listing.WriteItem(text::FieldText("+#.####", logCum));
    listing.WriteItem(text::NumberPrintText(w));
    listing.EndLine();
  }
  listing.EndLine();

  // The change count runs over the whole run for each pass index: once the
  // earlier pairs have reached two changes, a 0-to-2 scale is let through.
  float& changes = run.ValueChangeCount[row];
  for (int k = 1; k <= last; ++k) {
    if (run.ScaleValue[row][static_cast<std::size_t>(k)] !=
        run.ScaleValue[row][static_cast<std::size_t>(k - 1)]) {
      changes = changes + 1.0f;
    }
  }
  if (changes < 2.0f) return Reject(pass);

  // Passes 5 and 6: the earlier values must run one way along the scale.
  if (reproduce) {
    bool rises = false;
    for (int k = 2; k <= last; ++k) {
      if (view.Code(k) > view.Code(k - 1)) rises = true;
    }
    if (rises) {
      for (int k = 2; k <= last; ++k) {
        if (view.Code(k) < view.Code(k - 1)) pass.scaleRejected = true;
      }
    }
  }

  return ScaleExit::kToRecode;
}

}  // namespace workbench
