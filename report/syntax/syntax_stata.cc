// Stata: generate, replace ... if, label define / values / variable per new
// variable. Texts go in compound quotes; a non-integer value is compared in
// both double and float, since the data may store it either way. Variable
// labels keep to Stata's 80 characters.
#include <string>

#include "report/syntax/syntax_files.h"
#include "report/syntax/syntax_plan.h"

namespace report {

namespace {

constexpr std::size_t kVariableLabelLimit = kStataVariableLabelLimit;

// Compound quotes let plain double quotes stand inside the text. Line breaks become blanks because
// a line end would end the Stata command.
std::string Quoted(const std::string& text) {
  std::string clean;
  for (char c : ValidUtf8(text)) clean += (c == '\r' || c == '\n') ? ' ' : c;
  return "`\"" + clean + "\"'";
}

// Judges the spelling, not the value: -3 counts as an integer, while 2.0 and 1e3 do not and get
// the double comparison, which does no harm.
bool IsInteger(const std::string& number) {
  return number.find_first_of(".eE") == std::string::npos;
}

std::string Match(const std::string& source, const DataValue& value) {
  switch (value.kind) {
    case ValueKind::kNumber:
      if (IsInteger(value.number)) return source + " == " + value.number;
      // 0.1 stored as a float and widened again is not equal to the double 0.1, so one comparison
      // alone would miss one of the two storage types. The parentheses keep the two tests together
      // as one condition.
      return "(" + source + " == " + value.number + " | " + source + " == float(" + value.number + "))";
    case ValueKind::kRange:
      // inrange includes both ends and is false for a missing source value, so missing answers
      // stay out.
      return "inrange(" + source + ", " + value.low + ", " + value.high + ")";
    case ValueKind::kTagged:
      return source + " == ." + std::string(1, value.tag);
    case ValueKind::kText:
      return source + " == " + Quoted(value.text);
  }
  return "";
}

// Emits the commands in the order Stata needs: the variable must exist before it is filled, and
// its value label must be defined before it is attached.
std::string PairBlock(const PairPlan& pair) {
  std::string out;
  out += "\n* " + ValidUtf8(pair.title) + "\n";
  for (const NewVariable& variable : pair.variables) {
    // Lets the script run again on the same data: generate fails if the variable exists, and
    // capture swallows the error of drop if it does not.
    out += "capture drop " + variable.name + "\n";
    // Starts as missing throughout, so values that no replace line names remain missing.
    out += "generate byte " + variable.name + " = .\n";
    for (const RecodeStep& step : variable.steps) {
      // One replace per data value, which avoids long conditions. The conditions test the source
      // variable and never the new one, so an earlier replace cannot influence a later one.
      for (const DataValue& value : step.matches) {
        out += "replace " + variable.name + " = " + std::to_string(step.value) + " if " +
               Match(variable.source, value) + "\n";
      }
    }
    // The value label takes the variable's own name, which Stata allows as the two have separate
    // name spaces. The replace option again serves repeated runs.
    out += "label define " + variable.name;
    for (const RecodeStep& step : variable.steps) {
      out += " " + std::to_string(step.value) + " " + Quoted(step.label);
    }
    out += ", replace\n";
    out += "label values " + variable.name + " " + variable.name + "\n";
    // Cut first and quoted afterwards, so the closing compound quote is never lost. The step
    // labels above go in at full length.
    out += "label variable " + variable.name + " " +
           Quoted(CutText(ValidUtf8(variable.label), kVariableLabelLimit)) + "\n";
  }
  return out;
}

}  // namespace

std::string StataSyntaxText(const ReportModel& model) {
  const SyntaxPlan plan = PlanSyntax(model, "Stata");
  std::string out;
  for (const std::string& line : plan.header) out += "* " + ValidUtf8(line) + "\n";
  out += "* Not run in Stata by merovant's tests (no Stata there); its SPSS and R\n";
  out += "* counterparts are. Open the data first, e.g. use survey.dta.\n";
  if (plan.pairs.empty()) out += "* The run retained no pair: there is nothing to recode.\n";
  for (const PairPlan& pair : plan.pairs) out += PairBlock(pair);
  return out;
}

// Built by the same PairBlock as recode.do, so both show identical commands for a pair.
std::map<int, std::string> StataPairBlocks(const ReportModel& model) {
  std::map<int, std::string> blocks;
  for (const PairPlan& pair : PlanSyntax(model, "Stata").pairs) blocks[pair.number] = PairBlock(pair);
  return blocks;
}

void WriteStataSyntax(const ReportModel& model, const ReportOptions&, OutputStage& out) {
  out.Write("recode.do", StataSyntaxText(model));
}

}  // namespace report
