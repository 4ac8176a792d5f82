/*
 * Builds three lookups from one model, for the SPSS, R and Stata lines of a pair. The pair's
 * address leads to its number from ComposeScales, and the number leads to its block of text. The
 * maps are filled once and shared, so a later call only searches them.
 */
#include "report/html/html_syntax.h"

#include <map>
#include <memory>
#include <string>

#include "report/scales.h"
#include "report/syntax/syntax_files.h"

namespace report {

namespace {

using Blocks = std::map<int, std::string>;  // pair number -> its lines

// Matches by address, not by content: a copy of a record finds nothing and gives "". The captured
// pointers keep the maps alive, but not the records, so the model's pairs must stay in place.
PairSyntax Lookup(std::shared_ptr<const std::map<const PairRecord*, int>> numbers,
                  std::shared_ptr<const Blocks> blocks) {
  return [numbers, blocks](const ReportModel&, const PairRecord& pair) -> std::string {
    auto number = numbers->find(&pair);
    if (number == numbers->end()) return "";
    auto block = blocks->find(number->second);
    return block == blocks->end() ? "" : block->second;
  };
}

}  // namespace

SyntaxSources SyntaxOfTheFiles(const ReportModel& model) {
  auto numbers = std::make_shared<std::map<const PairRecord*, int>>();
  for (const PairScales& scales : ComposeScales(model)) (*numbers)[scales.pair] = scales.number;
  auto spss = std::make_shared<const Blocks>(SpssPairBlocks(model));
  auto r = std::make_shared<const Blocks>(RPairBlocks(model));
  Blocks stata_blocks = StataPairBlocks(model);
  // recode.do parts its pairs by an empty line before each title.
  for (auto& [number, lines] : stata_blocks) {
    // One newline goes, no more: "\n* Pair 1: " becomes "* Pair 1: ", so the block starts with its
    // title.
    if (!lines.empty() && lines.front() == '\n') lines.erase(0, 1);
  }
  auto stata = std::make_shared<const Blocks>(std::move(stata_blocks));
  return {Lookup(numbers, spss), Lookup(numbers, r), Lookup(numbers, stata)};
}

}  // namespace report
