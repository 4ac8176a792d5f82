// SPSS syntax: one RECODE ... INTO per new variable, then formats, labels
// and EXECUTE. Lines stay short, texts are quoted with doubled quotes, and
// labels keep to SPSS's lengths (variable labels 255, value labels 120
// bytes).
#include <map>
#include <string>

#include "report/syntax/syntax_files.h"
#include "report/syntax/syntax_plan.h"

namespace report {

namespace {

constexpr std::size_t kVariableLabelLimit = kSpssVariableLabelLimit;
constexpr std::size_t kValueLabelLimit = kSpssValueLabelLimit;
// A target for breaking RECODE lines, not a hard bound: a single long value or text is never
// split.
constexpr std::size_t kLineLimit = 72;

// Line breaks turn into blanks to keep the literal on one line. The text it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : ValidUtf8(text)) {
    if (c == '\'') quoted += '\'';
    quoted += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return quoted + "'";
}

// Gives the value as it stands inside a RECODE group. The empty result for tagged values is a
// signal to the caller to leave them out.
std::string Match(const DataValue& value) {
  switch (value.kind) {
    case ValueKind::kNumber: return value.number;
    case ValueKind::kRange: return value.low + " THRU " + value.high;
    case ValueKind::kText: return Quoted(value.text);
    case ValueKind::kTagged: return "";
  }
  return "";
}

void Recode(const NewVariable& variable, std::string* out) {
  // These notes come before the RECODE is begun because a * comment is a command of its own in
  // SPSS and cannot stand inside another one.
  for (const RecodeStep& step : variable.steps) {
    for (const DataValue& value : step.matches) {
      if (value.kind == ValueKind::kTagged) {
        *out += "* The value ." + std::string(1, value.tag) + " of " + variable.source +
                " has no SPSS form; it stays missing here.\n";
      }
    }
  }
  std::string line = "RECODE " + variable.source;
  for (const RecodeStep& step : variable.steps) {
    std::string group = "(";
    for (const DataValue& value : step.matches) {
      std::string match = Match(value);
      // Skipped before any separator is added, so a tagged value leaves no trace in the group.
      if (match.empty()) continue;
      if (group.size() > 1) group += ' ';
      // A long list goes on over further lines.
      if (line.size() + group.size() + match.size() > kLineLimit && group.size() > 1) {
        line += group;
        *out += line + "\n";
        line = "   ";
        group.clear();
      }
      group += match;
    }
    // A step with no matches, or with tagged ones only, is still a bare parenthesis here. It is
    // dropped, since a group without input values is not valid in RECODE.
    if (group == "(" ) continue;
    group += "=" + std::to_string(step.value) + ")";
    // The 1 counts the blank that joins line and group. With 40 characters in the line and a group
    // of 32 the sum is 73, over 72, so the group starts a new line.
    if (line.size() + group.size() + 1 > kLineLimit) {
      *out += line + "\n";
      // The indent marks a continuation: SPSS in batch mode takes text in the first column as the
      // start of a new command.
      line = "   ";
    }
    line += " " + group;
  }
  // ELSE=SYSMIS sends whatever the groups did not name to system-missing. It is written even when
  // no group was, so the new variable exists for the FORMATS and label commands that follow.
  const std::string tail = " (ELSE=SYSMIS) INTO " + variable.name + ".";
  if (line.size() + tail.size() > kLineLimit) {
    *out += line + "\n";
    line = "  ";
  }
  *out += line + tail + "\n";
}

// Writes the recodes first and the formats and labels after them, because those commands need the
// new variables to be defined. Each of the three commands covers all variables of the pair and
// ends with a single period.
std::string PairBlock(const PairPlan& pair) {
  std::string out = "* " + ValidUtf8(pair.title) + ".\n";
  for (const NewVariable& variable : pair.variables) Recode(variable, &out);
  out += "FORMATS";
  for (const NewVariable& variable : pair.variables) out += " " + variable.name;
  out += " (F1.0).\n";
  out += "VARIABLE LABELS";
  for (std::size_t k = 0; k < pair.variables.size(); ++k) {
    const NewVariable& variable = pair.variables[k];
    // The text is cut before it is quoted. The other way round, the cut could split a doubled
    // quote or lose the closing one.
    out += std::string(k == 0 ? " " : "\n  /") + variable.name + " " +
           Quoted(CutText(ValidUtf8(variable.label), kVariableLabelLimit));
  }
  out += ".\nVALUE LABELS";
  for (std::size_t k = 0; k < pair.variables.size(); ++k) {
    const NewVariable& variable = pair.variables[k];
    out += std::string(k == 0 ? " " : "\n  /") + variable.name;
    // Labels are written for all steps, including those that RECODE left out for want of values.
    for (const RecodeStep& step : variable.steps) {
      out += "\n    " + std::to_string(step.value) + " " +
             Quoted(CutText(ValidUtf8(step.label), kValueLabelLimit));
    }
  }
  out += ".\n";
  return out;
}

}  // namespace

// The encoding line has to be the first of the file for SPSS to heed it when reading the syntax.
std::string SpssSyntaxText(const ReportModel& model) {
  const SyntaxPlan plan = PlanSyntax(model, "SPSS and PSPP");
  std::string out = "* Encoding: UTF-8.\n";
  for (const std::string& line : plan.header) out += "* " + ValidUtf8(line) + "\n";
  out += "* Open the data first, e.g. GET FILE='survey.sav'.\n";
  if (plan.pairs.empty()) out += "* The run retained no pair: there is nothing to recode.\n";
  for (const PairPlan& pair : plan.pairs) out += "\n" + PairBlock(pair);
  // RECODE is only a pending transformation in SPSS until something reads the data; EXECUTE forces
  // that pass.
  out += "EXECUTE.\n";
  return out;
}

// The blocks of the single pairs without the closing EXECUTE, so the recodes in them stay pending
// until a later command reads the data.
std::map<int, std::string> SpssPairBlocks(const ReportModel& model) {
  std::map<int, std::string> blocks;
  for (const PairPlan& pair : PlanSyntax(model, "SPSS and PSPP").pairs) {
    blocks[pair.number] = PairBlock(pair);
  }
  return blocks;
}

void WriteSpssSyntax(const ReportModel& model, const ReportOptions&, OutputStage& out) {
  out.Write("recode.sps", SpssSyntaxText(model));
}

}  // namespace report
