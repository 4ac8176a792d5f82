// Hostile names, labels, value labels, reasons and syntax through the HTML
// writer. The page must always be well-formed, run no script but its own,
// and show every text that is clean UTF-8 as that very text.
//
// Input: parts separated by the fuzz part separator: three variable names,
// three remarks, a value label, a pass reason, the results path and a line
// of syntax.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "report/html/html_check.h"
#include "report/html/html_escape.h"
#include "report/html/html_report.h"
#include "report/html/html_report_test_support.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Text the page must show unchanged: text that survives escaping as it
// is, i.e. valid UTF-8 without control characters.
bool ShownVerbatim(const std::string& text) {
  report::HtmlCheck probe =
      report::CheckHtml("<!DOCTYPE html><p>" + report::EscapeHtml(text) + "</p>");
  return probe.ok() && probe.texts.size() == 1 && probe.texts[0] == text;
}

bool Shows(const report::HtmlCheck& page, const std::string& text) {
  for (const std::string& shown : page.texts) {
    if (shown.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> parts = fuzz_support::SplitParts(data, size, 10);
  using namespace report::testing_html;
  std::vector<std::string> names = {parts[0], parts[1], parts[2]};
  // Names must differ for pairs to mean anything; the page does not care.
  report::ReportModel model;
  model.results.path = parts[8];
  model.results.run = MakeRun(names, {parts[3], parts[4], parts[5]});
  const report::RunRecord& run = model.results.run;
  std::vector<report::PairRecord> pairs = {MakePair(run, 1, 2, 7, true),
                                           MakePair(run, 1, 3, 4, false),
                                           MakePair(run, 2, 3, 7, false)};
  pairs[1].passes.back().reasonText = parts[7];
  model.results.SetPairs(std::move(pairs));
  report::Codebook codebook;
  report::CodebookVariable variable;
  variable.name = names[0];
  variable.originalName = parts[3];
  variable.label = parts[4];
  variable.codes = {{report::CodeStatus::kCode, 2, parts[6], parts[6], 1}};
  codebook.variables.push_back(variable);
  codebook.byName[variable.name] = 0;
  model.codebook = codebook;
  report::SyntaxSources syntax;
  const std::string line = parts[9];
  syntax.spss = [&line](const report::ReportModel&, const report::PairRecord&) { return line; };

  std::string page = report::HtmlReport(model, syntax);
  report::HtmlCheck check = report::CheckHtml(page);
  Check(check.ok());
  Check(check.elements["script"] == 1);
  Check(check.elements["img"] == 0 && check.elements["iframe"] == 0 &&
        check.elements["object"] == 0);
  for (const std::string& text : {parts[0], parts[1], parts[4], parts[7], parts[9]}) {
    if (ShownVerbatim(text)) Check(Shows(check, text));
  }
  return 0;
}
