/*
 * Gives the page and its sections one shared wording for a pair: its stage, decision, anchor id,
 * title and name, and the order in which retained pairs appear. Several functions exist twice, for
 * a full PairRecord and for a PairOutcome, and both forms must agree, since a link built from one
 * has to reach an id built from the other. The functions keep no state and only read the records
 * handed to them.
 */
#include "report/html/html_report_parts.h"

#include <algorithm>
#include <set>

#include "report/tables/pairs_table.h"

namespace report {

// The order of the tests matters: a retained pair may carry a check too, so it must be recognised
// first. Otherwise the deepest pass picks the stage: pass 3 becomes the enum value 2, which relies
// on PairStage starting with the passes in order. The clamp keeps a 0 or a 7 within that range.
PairStage StageOf(const PairRecord& pair) {
  if (pair.retained) return PairStage::kRetained;
  if (pair.check) return PairStage::kDroppedByCheck;
  int pass = std::clamp(pair.deepestPass, 1, 6);
  return static_cast<PairStage>(pass - 1);
}

std::string DecisionSummary(const PairRecord& pair) {
  return pair.retained ? "retained" : DecisionReason(pair);
}

std::string PairAnchor(const PairRecord& pair) {
  return "pair-" + IntText(pair.i) + "-" + IntText(pair.j);
}

std::string PairTitle(const PairRecord& pair) {
  return pair.nameJ + " \xC3\x97 " + pair.nameI + " (" + pair.listing + ")";
}

PairStage StageOf(const PairOutcome& pair) {
  if (pair.retained) return PairStage::kRetained;
  if (pair.checked) return PairStage::kDroppedByCheck;
  int pass = std::clamp(pair.deepestPass, 1, 6);
  return static_cast<PairStage>(pass - 1);
}

std::string DecisionSummary(const Results& results, const PairOutcome& pair) {
  return pair.retained ? "retained" : DecisionReason(results, pair);
}

// Must build the same text as the PairRecord form, with i before j although titles put j first.
std::string PairAnchor(const PairOutcome& pair) {
  return "pair-" + IntText(pair.i) + "-" + IntText(pair.j);
}

// Both lookups are dereferenced directly, so i and j must be variables of this run.
std::string PairTitle(const Results& results, const PairOutcome& pair) {
  // The reader checked the pair's names against the run's list.
  return results.run.Variable(pair.j)->name + " \xC3\x97 " + results.run.Variable(pair.i)->name +
         " (" + pair.listing + ")";
}

std::string PairName(const ReportModel& model, const PairRecord& pair) {
  return OriginalName(model, pair.nameJ) + " \xC3\x97 " + OriginalName(model, pair.nameI);
}

std::string PairName(const ReportModel& model, const PairOutcome& pair) {
  // The reader checked the pair's names against the run's list.
  const RunRecord& run = model.results.run;
  return OriginalName(model, run.Variable(pair.j)->name) + " \xC3\x97 " +
         OriginalName(model, run.Variable(pair.i)->name);
}

void WriteVariableCell(const ReportModel& model, const std::string& name, Markup* markup) {
  std::string shown = OriginalName(model, name);
  markup->Open("td");
  markup->Text(shown);
  if (shown != name) {
    markup->Text(" ");
    markup->Element("span", name, {{"class", "run-name"}});
  }
  markup->Close();
}

// Falls back to the bare number when there is no codebook, variable or code. Code 2 with value "2"
// and label "oft" gives "2 = oft"; the value appears in brackets only where it differs from the
// number.
std::string CodeWithLabel(const ReportModel& model, const std::string& name, int code) {
  std::string text = IntText(code);
  if (!model.codebook) return text;
  const CodebookVariable* entry = model.codebook->Find(name);
  const CodebookCode* found = entry ? entry->FindCode(code) : nullptr;
  if (!found) return text;
  if (!found->value.empty() && found->value != text) text += " [" + found->value + "]";
  if (!found->valueLabel.empty()) text += " = " + found->valueLabel;
  return text;
}

namespace {

// A name as the header line shows it: one blank before a one-character name.
std::string HeaderName(const std::string& name) { return name.size() == 1 ? " " + name : name; }

// The size test comes first because the unsigned subtraction would wrap for a tail longer than the
// text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A collated line is the pair's header line (j's name first, i's name after
// the two numbers of j) joined with its correlation line from the blank
// before r12 on.
bool LineIsOf(const std::string& line, const PairRecord& pair) {
  // substr(21) below needs at least 21 characters.
  if (!pair.check || !pair.check->line || pair.check->line->size() < 21) return false;
  std::string name_j = HeaderName(pair.nameJ);
  if (line.compare(0, name_j.size(), name_j) != 0) return false;
  // Twelve characters of numbers follow j's name, so after "D4" the name of i starts at 14.
  std::size_t i_at = name_j.size() + 12;
  std::string name_i = HeaderName(pair.nameI);
  // compare throws for a start beyond the end of the string; the min keeps a short line a plain
  // mismatch.
  if (line.compare(std::min(i_at, line.size()), name_i.size(), name_i) != 0) return false;
  return EndsWith(line, pair.check->line->substr(21));
}

}  // namespace

// The returned pointers refer into results.pairs and hold only while that vector is unchanged.
std::vector<const PairRecord*> RetainedInResultOrder(const Results& results) {
  std::vector<const PairRecord*> ordered;
  std::set<const PairRecord*> placed;
  if (results.end) {
    for (const std::string& line : results.end->collated) {
      for (const PairRecord& pair : results.pairs) {
        // Skipping placed pairs lets a repeated line claim another matching pair, never the same
        // one twice.
        if (!pair.retained || placed.count(&pair) || !LineIsOf(line, pair)) continue;
        ordered.push_back(&pair);
        placed.insert(&pair);
        break;
      }
    }
  }
  for (const PairRecord& pair : results.pairs) {
    if (pair.retained && !placed.count(&pair)) ordered.push_back(&pair);
  }
  return ordered;
}

}  // namespace report
