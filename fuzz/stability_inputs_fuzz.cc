// The readers of merovant-stability and of the report's Stability section
// on arbitrary bytes: a study's plan (stability-plan.json), a run's results
// file through the tally into stability.csv, and stability.csv itself.
// Each reader gives its records or refuses the input with its error naming
// the file; nothing else may escape. What the tally writes must read back:
// stability.csv from any results file that reads is a file the report
// accepts for that run, one row per retained pair, and its section is
// well-formed HTML. A plan that reads is written back to the same facts.
//
// Input: byte 0 picks the reader (0 plan, 1 results through the tally,
// 2 stability.csv; others: all three); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "report/html/html_check.h"
#include "report/html/html_stability.h"
#include "report/html/markup.h"
#include "report/report_error.h"
#include "report/results/results_reader.h"
#include "report/results/stability_file.h"
#include "stability/replicate_plan.h"
#include "stability/stability_table.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool NamesFile(const std::exception& error, std::string_view path) {
  return std::string_view(error.what()).substr(0, path.size() + 1) == std::string(path) + ":";
}

void ReadPlan(const std::string& bytes) {
  stability::StudyFacts facts;
  try {
    facts = stability::ParseManifest(bytes, "p.json");
  } catch (const std::runtime_error& error) {
    Check(NamesFile(error, "p.json"));
    return;
  }
  Check(facts.replicates >= 1 && facts.replicates <= stability::kMaxReplicates);
  stability::StudyFacts back = stability::ParseManifest(stability::ManifestText(facts), "q.json");
  Check(back.replicates == facts.replicates && back.seed == facts.seed &&
        back.kind == facts.kind && back.codebookPath == facts.codebookPath);
}

void WellFormedSection(const report::ReportModel& model) {
  report::Markup markup;
  markup.Open("html");
  markup.Open("body");
  report::WriteStabilitySection(model, &markup);
  const std::string page = "<!DOCTYPE html>\n" + markup.Finish();
  Check(report::CheckHtml(page).ok());
}

void TallyResults(std::string_view bytes) {
  report::ReportModel model;
  try {
    model.results = report::ParseResults(bytes, "r.jsonl", nullptr);
  } catch (const report::ReportError& error) {
    Check(NamesFile(error, "r.jsonl"));
    return;
  }
  stability::StabilityTally tally;
  tally.AddBase(model.results);
  tally.AddReplicate(model.results);
  const std::string csv = stability::StabilityCsv(tally, nullptr);
  report::StabilityTable table = report::ParseStabilityFile(csv, "s.csv");
  std::size_t retained = 0;
  for (const auto& [key, pair] : tally.pairs()) retained += pair.retained > 0 ? 1 : 0;
  Check(table.rows.size() == retained);
  for (const report::StabilityRow& row : table.rows) {
    Check(row.baseRetained == true && row.replicates == 1 && row.retained == 1);
  }
  report::CheckStabilityFits(table, model.results);
  model.stability = std::move(table);
  WellFormedSection(model);
}

void ReadStabilityFile(std::string_view bytes) {
  report::StabilityTable table;
  try {
    table = report::ParseStabilityFile(bytes, "s.csv");
  } catch (const report::ReportError& error) {
    Check(NamesFile(error, "s.csv"));
    return;
  }
  report::ReportModel model;
  for (const report::StabilityRow& row : table.rows) {
    Check(row.i >= 1 && row.i < row.j);
    Check(row.replicates == table.replicates && row.retained <= row.replicates);
    Check(row.low <= row.share && row.share <= row.high && row.high <= 1.0);
  }
  model.stability = std::move(table);
  WellFormedSection(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::uint8_t which = data[0];
  if (which == 0 || which > 2) ReadPlan(bytes);
  if (which == 1 || which > 2) TallyResults(bytes);
  if (which == 2 || which > 2) ReadStabilityFile(bytes);
  return 0;
}
