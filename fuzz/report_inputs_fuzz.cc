// The readers of merovant-report on arbitrary bytes: the results file, the
// codebook and the label text. Each either gives its records or refuses the
// input with a ReportError that names the file; nothing else may escape.
// A results file that reads is then written out by every output writer
// (in memory; pairs.csv as the pairs are read), so the writers meet every
// shape the reader lets through, and the records must keep the reader's
// promises: pairs inside the variable list with i < j, in the pair loop's
// order (unless the run was reordered), each once, as many as the end record counts, passes 1, 2, ... in
// order, every pass but the last one passed, a retained pair with six
// passes, its fragments and a retained check.
//
// Input: byte 0 picks the reader (0 results, 1 codebook, 2 label text;
// others: all three); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/results/codebook.h"
#include "report/output_stage.h"
#include "report/output_writers.h"
#include "report/tables/pairs_table.h"
#include "report/report_error.h"
#include "report/results/results_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckResults(const report::Results& results) {
  const auto count = static_cast<int>(results.run.variables.size());
  // Every pair once, in the pair loop's order; the retained ones kept whole.
  std::int64_t retained = 0;
  for (std::size_t k = 0; k < results.outcomes.size(); ++k) {
    const report::PairOutcome& pair = results.outcomes[k];
    Check(pair.i >= 1 && pair.i < pair.j && pair.j <= count);
    // A reordered run's pairs come in the order drawn from its seed.
    if (k > 0 && !results.run.permuteOrderSeed) {
      const report::PairOutcome& before = results.outcomes[k - 1];
      Check(before.i < pair.i || (before.i == pair.i && before.j < pair.j));
    }
    retained += pair.retained ? 1 : 0;
  }
  Check(retained == results.retainedCount);
  Check(static_cast<std::int64_t>(results.pairs.size()) == retained);
  if (results.end) Check(results.end->pairsExamined == static_cast<std::int64_t>(results.outcomes.size()));
  for (const report::PairRecord& pair : results.pairs) {
    Check(pair.retained);
    Check(pair.i >= 1 && pair.i < pair.j && pair.j <= count);
    Check(!pair.passes.empty() && pair.passes.size() <= 6);
    for (std::size_t k = 0; k < pair.passes.size(); ++k) {
      Check(pair.passes[k].pass == static_cast<int>(k + 1));
      if (k + 1 < pair.passes.size()) Check(pair.passes[k].passed);
    }
    if (pair.retained) {
      Check(pair.passes.size() == 6 && pair.check && pair.check->retained);
      for (const report::PassRecord& pass : pair.passes) Check(pass.hasFragment);
    }
  }
}

void ReadResults(std::string_view bytes) {
  report::ReportModel model;
  // pairs.csv is written as the pairs are read, in both flavours.
  report::PairsTable plain(model, false), excel(model, true);
  report::ResultsHandlers handlers;
  handlers.pair = [&](const report::Results&, const report::PairRecord& pair) {
    plain.Add(model, pair);
    excel.Add(model, pair);
  };
  try {
    report::TextLines lines(bytes);
    model.results = report::ReadResultsLines(lines, "r.jsonl", nullptr, handlers);
  } catch (const report::ReportError& error) {
    Check(std::string_view(error.what()).substr(0, 8) == "r.jsonl:");
    return;
  }
  CheckResults(model.results);
  for (bool excel : {false, true}) {
    report::ReportOptions options;
    options.excel = excel;
    report::MemoryStage stage;
    for (const report::OutputWriter& writer : report::OutputWriters()) {
      writer.write(model, options, stage);
    }
  }
}

void ReadCodebook(std::string_view bytes) {
  try {
    report::Codebook codebook = report::ParseCodebook(bytes, "c.csv");
    for (const auto& [name, index] : codebook.byName) {
      Check(index < codebook.variables.size() && codebook.variables[index].name == name);
    }
  } catch (const report::ReportError& error) {
    Check(std::string_view(error.what()).substr(0, 6) == "c.csv:");
  }
}

void ReadLabels(std::string_view bytes) {
  try {
    report::ParseLabelTexts(bytes, "l.txt");
  } catch (const report::ReportError& error) {
    Check(std::string_view(error.what()).substr(0, 6) == "l.txt:");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0]) {
    case 0: ReadResults(bytes); break;
    case 1: ReadCodebook(bytes); break;
    case 2: ReadLabels(bytes); break;
    default:
      ReadResults(bytes);
      ReadCodebook(bytes);
      ReadLabels(bytes);
  }
  return 0;
}
