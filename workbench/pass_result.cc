// The structure test, the common end of every pass: the combined table, the
// chi-square terms summed into the pass result, the decision, the pair's
// header line in the summary file, and the closing of the pass's files.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/field_text.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/text_writer.h"
#include "workbench/file_numbers.h"
#include "workbench/pair_output.h"
#include "workbench/rounding.h"
#include "workbench/seen_flags.h"
#include "workbench/stages.h"

namespace workbench {

namespace {

constexpr text::FieldFormat kSevenPlaces = text::FieldFormat::Of("#######");
constexpr text::FieldFormat kTwoPlaces = text::FieldFormat::Of("##");
constexpr text::FieldFormat kSignedOneDecimal = text::FieldFormat::Of("+####.#");
constexpr text::FieldFormat kFivePlaces = text::FieldFormat::Of("#####");

// A one-character name gets a blank in front so that the header line keeps
// its columns.
std::string NameShown(const std::string& name) { return name.size() == 1 ? " " + name : name; }

void ObservedTable(RunState& run, const PassState& pass) {
  const Variable& scaled = run.answers.variables[static_cast<std::size_t>(run.scaledVar)];
  const Variable& reference = run.answers.variables[static_cast<std::size_t>(run.referenceVar)];
  text::TextWriter& listing = run.effects->Listing();
  listing.WriteLiteral("Die addierten Beobachtungen ");
  listing.WriteItem(text::NumberPrintText(scaled.startColumn));
  listing.WriteLiteral("vs");
  listing.WriteItem(text::NumberPrintText(reference.startColumn));
  listing.WriteLiteral(":");
  listing.EndLine();

  const std::vector<int> columns = SeenCodes<int>(pass.ReferenceSeen, pass.ReferenceCodesSeenUpTo());
  for (const int c : columns) listing.WriteItem(text::FieldText(kSevenPlaces, std::int32_t{c}));
  listing.EndLine();

  // Combined-away codes have no row: their counts stand in the kept row.
  for (const int s : SeenCodes<int>(pass.ScaledSeen, pass.ScaledCodesSeenUpTo())) {
    listing.WriteItem(text::FieldText(kTwoPlaces, std::int32_t{s}));
    for (const int c : columns) listing.WriteItem(text::FieldText(kSevenPlaces, pass.CrossCounts(s, c)));
    listing.EndLine();
  }
}

// Prints every term and sums the positive ones into the pass result.
void ChiSquare(RunState& run, const PassState& pass) {
  text::TextWriter& listing = run.effects->Listing();
  listing.WriteLiteral("Die CHI2:");
  listing.EndLine();
  const int rows = RoundToInt(pass.categoryCountReal);
  const int cols = pass.referenceCategoryCount;
  for (int b = 1; b <= rows; ++b) {
    for (int a = 1; a <= cols; ++a) {
      const float term = pass.ChiSquareTerms(b, a);
      listing.WriteItem(text::FieldText(kSignedOneDecimal, term));
      if (term > 0.0f) run.passResult = run.passResult + term;
    }
    listing.EndLine();
  }
}

void TieItems(text::TextWriter& out, const PassState& pass) {
  out.WriteLiteral("Komb Ties");
  out.WriteItem(text::NumberPrintText(std::int32_t{pass.tieCount}));
  out.WriteItem(text::NumberPrintText(std::floor(pass.breakCount)));
}

// The pair's header line is written in two halves: pass 1 writes both
// variables and its result, pass 2 adds its own result and ends the line.
// Every end of pass 2 completes a standing half, so the collation always
// finds whole lines.
void SummaryHalves(RunState& run) {
  const bool passing = run.passResult >= run.passThreshold;
  if (run.passIndex == 1 && passing) {
    const Variable& scaled = run.answers.variables[static_cast<std::size_t>(run.scaledVar)];
    const Variable& reference = run.answers.variables[static_cast<std::size_t>(run.referenceVar)];
    text::TextWriter& summary = run.effects->Summary();
    summary.WriteItem(NameShown(scaled.name));
    summary.WriteItem(text::FieldText(kFivePlaces, scaled.startColumn));
    summary.WriteItem(text::FieldText(kFivePlaces, scaled.width));
    summary.WriteLiteral("  ");
    summary.WriteItem(NameShown(reference.name));
    summary.WriteItem(text::FieldText(kFivePlaces, reference.startColumn));
    summary.WriteItem(text::FieldText(kFivePlaces, reference.width));
    summary.WriteItem(text::FieldText(kFivePlaces, RoundToInt(run.passResult)));
    run.effects->SummaryHalfWritten();
  } else if (run.passIndex == 2 && run.effects->SummaryStanding()) {
    text::TextWriter& summary = run.effects->Summary();
    if (passing) {
      summary.WriteItem(text::FieldText(kFivePlaces, run.passResult));
    } else {
      summary.WriteItem(text::FieldText(kFivePlaces, std::int32_t{-1}));
    }
    summary.EndLine();
    run.effects->SummaryLineEnded();
  }
}

// The listing has been held in memory since pass 1. After pass 6 it is
// written beside its file under a temporary name, which the correlation
// check completes and renames into place; a failed pass gives it up
// unwritten, and a listing of the same name left by an earlier run goes, as
// it would have been replaced and deleted. An error in the middle of a pair
// writes what the listing holds so far into the file on the way out
// (program_body), as it would flush an open file. A signal leaves the file
// as the pair found it, and the pair is examined again by the run that goes
// on from there.
void Closing(RunState& run) {
  run.effects->FlushSummary();
  if (run.passResult < run.passThreshold) {
    run.effects->DiscardFile(kListingFile);
    run.effects->DeleteIfPresent("e:" + run.pairListingName);
  } else if (run.passIndex == 6) {
    run.effects->CloseFile(kListingFile);
  }
}

}  // namespace

void StructureTest(RunState& run, PassState& pass, StructureEntry entry) {
  if (entry == StructureEntry::kEarlyAbort) {
    // The abort leaves the result as the driver set it; a threshold of 0
    // still lets pass 1 write its half of the header line.
    SummaryHalves(run);
    Closing(run);
    return;
  }

  const bool normalClosing =
      entry == StructureEntry::kNormal || entry == StructureEntry::kRejectedAfterRecode;
  if (normalClosing) ApplyCombinations(run, pass, Relisting::kFinal);

  text::TextWriter& console = run.effects->Console();
  if (normalClosing || entry == StructureEntry::kFewCategories) {
    ObservedTable(run, pass);
    ChiSquare(run, pass);
    pass.record.chiSquare = run.passResult;
  }
  if (entry != StructureEntry::kRejectedAtOnce) {
    text::TextWriter& listing = run.effects->Listing();
    console.WriteLiteral("CHI2 ");
    listing.WriteLiteral("CHI2 ");
    const std::string result = text::NumberPrintText(RoundToInt(run.passResult));
    console.WriteItem(result);
    listing.WriteItem(result);
    TieItems(listing, pass);
    listing.EndLine();
  }
  // On the normal path this completes the console's CHI2 line; after a
  // rejected scale it stands alone.
  TieItems(console, pass);
  console.EndLine();

  const bool scaleFailed = entry == StructureEntry::kFewCategories ||
                           entry == StructureEntry::kRejectedAtOnce ||
                           entry == StructureEntry::kRejectedAfterRecode;
  if (scaleFailed || run.passResult < run.passThreshold) run.passResult = -1.0f;
  SummaryHalves(run);
  if (entry == StructureEntry::kFewCategories) {
    console.WriteLiteral("!!!KEINE STRUKTUR!!!");
    console.EndLine();
  }
  Closing(run);
}

}  // namespace workbench
