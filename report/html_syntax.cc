/*
 * Serves the page each retained pair's own piece of the SPSS and R syntax by cutting the finished
 * texts apart, so both come from one source. ComposeScales links a record to its pair number,
 * CutAtTitles links the number to its lines, and Lookup joins the two in a function.
 */
#include "report/html_syntax.h"

#include <map>
#include <memory>
#include <string>

#include "report/scales.h"
#include "report/syntax_files.h"

namespace report {

namespace {

using Blocks = std::map<int, std::string>;  // pair number -> its lines

// Each pair's lines run from its title marker to the next pair's marker or
// to the text that closes the file.
Blocks CutAtTitles(const std::string& text, const std::string& marker, const std::string& closing) {
  Blocks blocks;
  // The last occurrence counts, so the closing words may also stand inside a pair's block.
  std::size_t end_of_all = text.rfind(closing);
  if (end_of_all == std::string::npos) end_of_all = text.size();
  std::size_t at = text.find(marker);
  while (at != std::string::npos && at < end_of_all) {
    std::size_t number_at = at + marker.size();
    std::size_t next = text.find(marker, number_at);
    std::size_t end = next == std::string::npos || next > end_of_all ? end_of_all : next;
    int number = 0;
    for (std::size_t k = number_at; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
      number = number * 10 + (text[k] - '0');
    }
    // Drops the line break that the SPSS marker starts with; the R marker starts with spaces,
    // which stay as indentation.
    std::size_t start = text.find_first_not_of('\n', at);
    blocks[number] = text.substr(start, end - start);
    at = next;
  }
  return blocks;
}

// The maps are shared because the returned function outlives this call. Records are found by
// address, so a copy of a PairRecord gets an empty string.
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
  auto spss = std::make_shared<const Blocks>(
      CutAtTitles(SpssSyntaxText(model), "\n* Pair ", "EXECUTE.\n"));
  auto r = std::make_shared<const Blocks>(CutAtTitles(RSyntaxText(model), "  # Pair ", "  data\n}"));
  return {Lookup(numbers, spss), Lookup(numbers, r)};
}

}  // namespace report
