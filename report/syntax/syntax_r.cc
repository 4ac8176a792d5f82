// Base R: a function merovant_recode(data) that returns `data` with the
// new variables added. It reads each source column as plain values
// (haven's labelled columns, factors and plain vectors alike) and marks
// the new columns with a variable label and value labels, as haven's
// labelled vectors when haven is installed and as plain attributes
// otherwise.
#include <cstdio>
#include <map>
#include <string>

#include "report/syntax/syntax_files.h"
#include "report/syntax/syntax_plan.h"

namespace report {

namespace {

// Builds an R string literal. Quotes and backslashes get a backslash, control bytes become hex
// escapes, and the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  // The unsigned type matters: as a signed char, a UTF-8 byte of 0x80 or more would be negative
  // and be taken for a control byte below 0x20.
  for (unsigned char c : ValidUtf8(text)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      // Two digits are always written, so that a hex digit following in the text is not read as
      // part of the escape. A line feed becomes \x0a.
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

// The condition under which x holds one of `matches`.
std::string Condition(const std::vector<DataValue>& matches) {
  // Numbers and texts can share one %in% list, while ranges and tagged values need tests of their
  // own, joined with |. The numbers 1 and 2 with the range 5 to 9 give: x %in% c(1, 2) |
  // (!is.na(x) & x >= 5 & x <= 9).
  std::string plain;
  std::string others;
  for (const DataValue& value : matches) {
    switch (value.kind) {
      case ValueKind::kNumber:
        plain += (plain.empty() ? "" : ", ") + value.number;
        break;
      case ValueKind::kText:
        plain += (plain.empty() ? "" : ", ") + Quoted(value.text);
        break;
      case ValueKind::kRange:
        // Comparing NA gives NA in R; the is.na guard turns that into FALSE, in line with %in%,
        // which never returns NA here.
        others += " | (!is.na(x) & x >= " + value.low + " & x <= " + value.high + ")";
        break;
      case ValueKind::kTagged:
        // Tagged values are looked up in `raw`, the untouched column, because the haven test works
        // on the original doubles and not on the stripped copy x.
        others += std::string(" | merovant_tagged(raw, \"") + value.tag + "\")";
        break;
    }
  }
  // FALSE gives the following " | ..." a left operand when there is no plain value. With no
  // matches at all the condition is just FALSE, and the step assigns nothing.
  std::string condition = plain.empty() ? "FALSE" : "x %in% c(" + plain + ")";
  return condition + others;
}

// Emits the R lines for one new variable. v starts as all NA and the steps only fill in matches,
// which is how unmatched values stay missing. Should a value meet the conditions of two steps, the
// later assignment wins.
void Recode(const NewVariable& variable, std::string* out) {
  *out += "  raw <- data[[" + Quoted(variable.source) + "]]\n";
  *out += "  x <- merovant_values(raw)\n";
  *out += "  v <- rep(NA_real_, length(x))\n";
  for (const RecodeStep& step : variable.steps) {
    *out += "  v[" + Condition(step.matches) + "] <- " + std::to_string(step.value) + "\n";
  }
  *out += "  data[[" + Quoted(variable.name) + "]] <- merovant_labelled(v, " +
          Quoted(variable.label) + ",\n    c(";
  // The labels become a named R vector, label text = step value, and include steps that have no
  // matches.
  for (std::size_t k = 0; k < variable.steps.size(); ++k) {
    const RecodeStep& step = variable.steps[k];
    *out += std::string(k == 0 ? "" : ",\n      ") + Quoted(step.label) + " = " +
            std::to_string(step.value);
  }
  *out += "))\n";
}

// The lines are indented for the body of merovant_recode and use its `data` as well as the
// merovant_ helper functions, so a block does not run on its own.
std::string PairBlock(const PairPlan& pair) {
  std::string out = "  # " + ValidUtf8(pair.title) + "\n";
  for (const NewVariable& variable : pair.variables) Recode(variable, &out);
  return out;
}

}  // namespace

// The same blocks as in recode.R, keyed by pair number, without the header and the helper
// functions they depend on.
std::map<int, std::string> RPairBlocks(const ReportModel& model) {
  std::map<int, std::string> blocks;
  for (const PairPlan& pair : PlanSyntax(model, "R").pairs) blocks[pair.number] = PairBlock(pair);
  return blocks;
}

std::string RSyntaxText(const ReportModel& model) {
  const SyntaxPlan plan = PlanSyntax(model, "R");
  std::string out;
  for (const std::string& line : plan.header) out += "# " + ValidUtf8(line) + "\n";
  out += "#\n";
  if (plan.originalData) {
    out += "# Usage, with haven (read user-missing values as values, or they become NA):\n";
    out += "#   data <- haven::read_sav(\"survey.sav\", user_na = TRUE)\n";
  } else {
    out += "# Usage: a data frame with one column of codes per variable, named as in the run.\n";
  }
  out += "#   source(\"recode.R\")\n";
  out += "#   data <- merovant_recode(data)\n\n";
  // In merovant_values the factor conversion must come before unclass, which would otherwise leave
  // the integer level codes in place of the texts. Trailing blanks are cut so that padded strings
  // still equal the values in the conditions. merovant_tagged answers FALSE throughout for columns
  // that are not double or when haven is absent, so those steps simply find no tagged values.
  out +=
      "merovant_values <- function(x) {\n"
      "  if (is.factor(x)) x <- as.character(x)\n"
      "  x <- unclass(x)\n"
      "  attributes(x) <- NULL\n"
      "  if (is.character(x)) x <- sub(\" +$\", \"\", x)\n"
      "  x\n"
      "}\n\n"
      "merovant_tagged <- function(raw, tag) {\n"
      "  if (!is.double(raw) || !requireNamespace(\"haven\", quietly = TRUE)) {\n"
      "    return(rep(FALSE, length(raw)))\n"
      "  }\n"
      "  haven::is_tagged_na(raw, tag)\n"
      "}\n\n"
      "merovant_labelled <- function(v, label, labels) {\n"
      "  if (requireNamespace(\"haven\", quietly = TRUE)) {\n"
      "    return(haven::labelled(v, labels = labels, label = label))\n"
      "  }\n"
      "  attr(v, \"label\") <- label\n"
      "  attr(v, \"labels\") <- labels\n"
      "  v\n"
      "}\n\n"
      "merovant_recode <- function(data) {\n";
  if (plan.pairs.empty()) out += "  # The run retained no pair: there is nothing to recode.\n";
  for (const PairPlan& pair : plan.pairs) out += PairBlock(pair);
  // The last expression is the function's result. Without it the caller would not get the data
  // frame with the added columns, since R changes only the function's own copy.
  out += "  data\n}\n";
  return out;
}

void WriteRSyntax(const ReportModel& model, const ReportOptions&, OutputStage& out) {
  out.Write("recode.R", RSyntaxText(model));
}

}  // namespace report
