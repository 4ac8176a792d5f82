/*
 * Takes in pairs one at a time and keeps a short outcome for each, while the full record stays
 * only for retained pairs or on request. Repeated texts in outcomes are stored once and referred
 * to by index. The codes met per variable are gathered from pairs of both kinds, before a record
 * is dropped.
 */
#include "report/results/results_model.h"

#include <utility>

namespace report {

std::uint32_t Results::WordIndex(const std::string& word) {
  // A new word gets the current size as its index, which is where push_back then puts it.
  auto [it, added] = wordIndex_.try_emplace(word, static_cast<std::uint32_t>(words.size()));
  if (added) words.push_back(word);
  return it->second;
}

void Results::NoteCodes(const PairRecord& pair) {
  if (codesSeen.size() < run.variables.size()) codesSeen.resize(run.variables.size());
  auto seenOf = [this](int index) -> CodesSeen* {
    // Variable indices count from 1; one out of range is ignored.
    if (index < 1 || static_cast<std::size_t>(index) > codesSeen.size()) return nullptr;
    return &codesSeen[static_cast<std::size_t>(index - 1)];
  };
  for (const PassRecord& pass : pair.passes) {
    if (pass.pass == 1 && pass.table) {
      // A cross table counts both variables: rows the scaled one, columns
      // the reference.
      const CrossTableRecord& table = *pass.table;
      for (bool asRows : {true, false}) {
        CodesSeen* seen = seenOf(asRows ? pass.scaled : pass.over);
        // The first table for a variable wins, and it replaces codes taken earlier from a pass.
        if (seen == nullptr || seen->fromTable) continue;
        seen->codes = asRows ? table.rows : table.columns;
        seen->cases.assign(seen->codes.size(), 0);
        for (std::size_t r = 0; r < table.counts.size(); ++r) {
          for (std::size_t c = 0; c < table.counts[r].size(); ++c) {
            // Counts {{3,1},{0,2}} give 4 and 2 cases by rows, 3 and 3 by columns.
            seen->cases[asRows ? r : c] += table.counts[r][c];
          }
        }
        seen->fromTable = true;
      }
    }
    // Such codes are not the variable's own, so they are not noted.
    if (pass.codesAreScaleValues) continue;
    CodesSeen* seen = seenOf(pass.scaled);
    if (seen != nullptr && !seen->fromTable && !seen->fromPass) {
      seen->codes = pass.codesBefore;
      seen->fromPass = true;
    }
  }
}

void Results::AddPair(PairRecord pair, bool whole) {
  PairOutcome outcome;
  outcome.i = pair.i;
  outcome.j = pair.j;
  outcome.listing = pair.listing;
  outcome.listingKept = pair.listingKept;
  outcome.deepestPass = pair.deepestPass;
  outcome.retained = pair.retained;
  outcome.checked = pair.check.has_value();
  outcome.reason = WordIndex(pair.reason);
  const PassRecord* last = pair.passes.empty() ? nullptr : &pair.passes.back();
  outcome.passReason = WordIndex(last ? last->reason : std::string());
  outcome.passReasonText = WordIndex(last ? last->reasonText : std::string());
  outcome.rejection = WordIndex(last ? last->rejection : std::string());
  outcomes.push_back(std::move(outcome));
  if (pair.retained) ++retainedCount;
  NoteCodes(pair);
  // Moved last, because the outcome and NoteCodes read the pair.
  if (pair.retained || whole) pairs.push_back(std::move(pair));
}

// `words` is kept, so indices handed out earlier stay valid.
void Results::SetPairs(std::vector<PairRecord> all) {
  pairs.clear();
  outcomes.clear();
  codesSeen.clear();
  retainedCount = 0;
  for (PairRecord& pair : all) AddPair(std::move(pair), true);
}

}  // namespace report
