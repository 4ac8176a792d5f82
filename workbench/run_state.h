// The state of one merovant run: the answers, the variable list, the roles of
// the current pass and the static per-pass tables that live for the whole
// run (zero at the start, never cleared).
#ifndef WORKBENCH_RUN_STATE_H_
#define WORKBENCH_RUN_STATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "text/platform.h"
#include "workbench/carried_state.h"
#include "workbench/case_file.h"
#include "workbench/pass_record.h"
#include "workbench/pass_state.h"
#include "workbench/summary_line.h"
#include "workbench/variable_list.h"

namespace text {
class Console;
class FileTable;
class TextWriter;
}  // namespace text

namespace workbench {

class PairEffects;
class ResultsWriter;

// What the user answered and the list those answers name: written by
// run_driver (and dialogue) before the pair loop and read-only from then on,
// so that the threads of the pair loop take it over whole.
struct RunAnswers {
  // Written and read by run_driver.
  std::string variableListPath;
  // Written and read by run_driver.
  float variableCount = 0.0f;
  // Written by run_driver; read by case_file, table_preparation,
  // correlation_check.
  float sampleSize = 0.0f;
  // Written and read by run_driver.
  float firstVariable = 0.0f;
  // variableCount as an integer. Written and read by run_driver.
  int variableCountM = 0;
  // Entries 0..M. Written by run_driver (the loaded list); read by the stages.
  VariableList variables;
  // With a results file (--results): keep the records of the pair in hand.
  // Written by run_driver; read by pair_analysis, correlation_check.
  bool recordPasses = false;
};

// Every field names the units that write it and those that read it (by
// file name; "the stages" are the units of stages.h). Three parts: the
// answers, the tables carried from pair to pair (reached only through their
// tracker), and the scratch of the pair in hand.
struct RunState {
  RunState() = default;
  // A run state is the one of its thread; the threads of the pair loop make
  // their own from the answers.
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // Where the run reads and writes outside the pair loop. Not owned. Set by
  // run_driver (and the test fixtures); used by dialogue and
  // summary_collation, and by the direct effects of a pair.
  text::Console* console = nullptr;
  text::FileTable* files = nullptr;
  // The results file, when there is one. Set by run_driver; its marks of
  // the passes are made through the effects.
  ResultsWriter* results = nullptr;
  // Where every effect of a pair goes: the run's own (DirectEffects) in
  // order, a PairRecorder for a pair run ahead (pair_output.h). Not owned.
  // Set by run_driver, the pair loop and the test fixtures; used by the
  // stages.
  PairEffects* effects = nullptr;

  RunAnswers answers;

  // Parsed case files, read once per run. Filled by case_file on first use,
  // through the direct effects of a pair.
  CaseStore cases;

  // The static per-pass tables (carried_state.h).
  CarriedState carried;

  // The output directory's names when the pair loop began, by host path. A
  // pair's listing is made by that pair alone, so one that was not there
  // then is not there before its pair has made it, and the pair neither
  // checks it nor removes it (a system call each, per pair). Not known when
  // the directory could not be listed. Written by run_driver; read by the
  // direct effects (pair_output).
  struct OutputNames {
    bool known = false;
    std::string dir;
    std::unordered_set<std::string> present;
    bool KnownAbsent(const std::string& host) const {
      return known && text::DirectoryOf(host) == dir && present.count(host) == 0;
    }
  } namesAtLoopStart;

  // Roles and outcome of the current pass.
  // Written by run_driver (per pair and pass); read by the stages.
  int referenceVar = 0;
  // Written by run_driver (per pair and pass); read by the stages.
  int scaledVar = 0;
  // Written by run_driver; read by the stages.
  int passIndex = 0;
  // Written by run_driver (0 at the start of a pass), pass_result (the
  // chi-square sum, -1 for a failed pass) and recode_generator (-1 for a
  // dichotomy); read by pass_result, run_driver.
  float passResult = 0.0f;
  // Written by table_preparation; read by pass_result, run_driver.
  float passThreshold = 0.0f;
  // Written by run_driver; read by cross_tabulation (holds the listing),
  // pass_result (writes or deletes it), correlation_check.
  std::string pairListingName;

  // Cross tables of the passes before, given back zeroed so that a pass of
  // the same shape needs no new table (the width-3 ones hold a million
  // counts): by shape, 2 x (scaled codes 0..999) + (reference codes
  // 0..999), the others of 0..99. Written and read by cross_tabulation.
  std::array<ZeroedCells<std::int32_t>, 4> spareCrossCounts;

  // The counted cases of the pair in hand, made by its first pass and read
  // by the later ones (which count the same cases under other roles and
  // recode maps): by the place of the scaled variable's code (rows) and of
  // the reference variable's (columns) among the codes that occur, the last
  // place of each side for the cases never counted (see CaseColumn). Those
  // roles are the ones of the pass that made it. Written and read by
  // cross_tabulation.
  struct PairCounts {
    int referenceVar = -1;
    int scaledVar = -1;
    std::size_t cols = 0;
    std::vector<std::int32_t> cells;
  } pairCounts;

  // The pair's header line while only its pass-1 half stands; changed only
  // through its own methods. Written by cross_tabulation and
  // correlation_check (opening the summary file), pass_result (passes 1 and
  // 2, and the close), run_driver (a new pair; completed at an abnormal
  // end); read by pass_result and run_driver's signal handler.
  SummaryLine summaryLine;

  // The pair in hand: reset by run_driver before each pair; passes appended
  // by pair_analysis, the check by correlation_check; read by run_driver,
  // which hands it to the results writer.
  PairRecord pair;
  // With a results file, `pair` as its line when the thread that ran the
  // pair made it; empty otherwise. Written by pair_jobs; taken by
  // run_driver.
  std::string pairRecordLine;
};

}  // namespace workbench

#endif  // WORKBENCH_RUN_STATE_H_
