// What merovant-report knows about a run: plain records mirroring the
// results file (one run record, one record per pair examined, one end
// record), and the codebook of an import. The results reader and the
// codebook reader fill them; every output writer only reads them.
//
// Field names follow the results file where it has the same item. Values
// the run stored as 32-bit floats stay floats here, so a writer can print
// them exactly as the run did.
#ifndef REPORT_RESULTS_MODEL_H_
#define REPORT_RESULTS_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/results/stability_file.h"

namespace report {

// ---- results file -------------------------------------------------------
// Texts from the data hold the original bytes (the file's "_raw" form
// already decoded).

// One entry of the variable list as the run read it.
struct VariableRecord {
  int index = 0;  // 1..M, list order
  std::string name;
  float startColumn = 0.0f;
  float width = 0.0f;
  std::string specialCode;  // the list's text item, as written
  float topCode = 0.0f;
  std::string remark;
};

struct RunRecord {
  int version = 0;
  std::string programVersion;
  std::string started;  // "YYYY-MM-DDTHH:MM:SS", local time
  std::string dataDir;
  std::string outDir;
  // The seeds of --resample and --permute-order; none for a run without.
  std::optional<std::uint64_t> resampleSeed;
  std::optional<std::uint64_t> permuteOrderSeed;
  // The four answers; empty when the run ended before one was given.
  std::optional<std::string> variableListPath;
  std::optional<float> variableCount;
  std::optional<float> sampleSize;
  std::optional<float> firstVariable;
  // Entry k-1 is list index k; empty when the list was never read.
  std::vector<VariableRecord> variables;
  bool variablesRead = false;

  const VariableRecord* Variable(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > variables.size()) return nullptr;
    return &variables[static_cast<std::size_t>(index - 1)];
  }
};

// One combination of a pass, in the order it was made.
struct CombinationRecord {
  int kept = 0;
  int merged = 0;
};

// One CASE line of a pass's recode fragment.
struct CaseLine {
  int position = 0;         // scale position, 1 first
  std::vector<int> codes;   // as listed: own code, then those combined into it
  int value = 0;            // the new value of all of them
  // The cumulated log-correlation distance after this position (0 for
  // position 1), when the file has it.
  std::optional<float> logCum;
};

// The observed counts of a pass before any combination, when the file has
// them: counts[r][c] for scaled code rows[r] and reference code columns[c].
struct CrossTableRecord {
  std::vector<int> rows;
  std::vector<int> columns;
  std::vector<std::vector<std::int64_t>> counts;
};

// A code of the pass that no CASE line lists. The run's in-memory table
// still recodes it, by whatever value it held (possibly left from an
// earlier pair); the fragment sends it to CASE ELSE.
struct CaseElseCode {
  int code = 0;
  float mapValue = 0.0f;
};

struct PassRecord {
  int pass = 0;         // 1..6
  int scaled = 0;       // list indices
  int over = 0;
  std::string scaledName;
  std::string overName;
  bool codesAreScaleValues = false;  // passes 5 and 6
  bool passed = false;               // outcome "passed"
  std::string reason;                // a reason word, e.g. "below_threshold"
  std::string reasonText;            // the same in words
  std::string rejection;             // with "scale_rejected": which test; else empty
  std::optional<float> chiSquare;
  std::optional<std::int64_t> chiSquarePrinted;
  std::optional<std::int64_t> df;
  std::optional<float> threshold;
  std::optional<std::int64_t> categoriesBefore;
  std::optional<std::int64_t> categoriesAfter;
  std::optional<std::int64_t> referenceCategories;
  std::vector<int> codesBefore;
  std::vector<int> codesAfter;
  std::vector<CombinationRecord> combinations;
  std::int64_t ties = 0;
  std::int64_t chainBreaks = 0;
  bool hasFragment = false;  // the pass wrote its recode fragment
  std::vector<CaseLine> scale;
  std::vector<CaseElseCode> caseElse;
  std::optional<float> logTotal;         // when the file has it
  std::optional<CrossTableRecord> table;  // when the file has it
};

// A coefficient as stored (32-bit) and as the correlation line prints it;
// empty when undefined.
struct CoefficientRecord {
  std::optional<float> value;
  std::optional<std::string> text;  // e.g. "-.5000", "%+1.0000"
};

struct CheckRecord {
  CoefficientRecord r12, r34, r56;
  bool defined = false;
  bool retained = false;
  std::optional<std::string> line;  // the correlation line, retained pairs only
  // Counts of the second scales: scatter[r][c], r = j's value, c = i's.
  std::vector<std::vector<std::int64_t>> scatter;
};

struct PairRecord {
  int i = 0;  // list indices, i < j
  int j = 0;
  std::string nameI;
  std::string nameJ;
  std::string listing;  // e.g. "12-3.LST"
  bool listingKept = false;
  std::vector<PassRecord> passes;  // the passes that ran, in order
  int deepestPass = 0;
  bool retained = false;  // decision "retained"
  std::string reason;     // "retained", "pass_failed", "correlations_differ", ...
  std::optional<CheckRecord> check;

  const PassRecord* Pass(int index) const {
    for (const PassRecord& pass : passes) {
      if (pass.pass == index) return &pass;
    }
    return nullptr;
  }
};

// How a pair examined ended, kept for every pair of the file (whole
// records are kept for the retained pairs only): what the pair map, the
// funnel, the account of the run and the tables of all pairs need.
struct PairOutcome {
  int i = 0;  // list indices, i < j
  int j = 0;
  std::string listing;   // e.g. "12-3.LST"
  bool listingKept = false;
  int deepestPass = 0;   // the pass it ended in
  bool retained = false;
  bool checked = false;  // it went through the correlation check
  // Indices into Results::words: the pair's reason ("retained",
  // "pass_failed", "correlations_differ", ...) and its last pass's reason
  // word, text and rejection (empty where it has none).
  std::uint32_t reason = 0;
  std::uint32_t passReason = 0;
  std::uint32_t passReasonText = 0;
  std::uint32_t rejection = 0;
};

// What the run saw of a variable's codes, for tables without a codebook:
// the codes of the first pass-1 cross table that holds the variable, with
// their cases; else the codes of the first pass that scaled it (no cases).
struct CodesSeen {
  std::vector<int> codes;
  std::vector<std::int64_t> cases;  // parallel to codes; empty: no table held it
  bool fromTable = false;
  bool fromPass = false;  // the codes of a pass that scaled it
};

enum class EndKind { kCompleted, kKey, kError, kSignal, kEndOfInput };

struct PairPlace {
  int i = 0;
  int j = 0;
  int pass = 0;  // during_pair only
};

struct EndRecord {
  EndKind kind = EndKind::kCompleted;
  std::string ended;  // the word as written
  std::optional<std::int64_t> exitCode;
  std::optional<PairPlace> beforePair;  // kKey
  std::optional<PairPlace> duringPair;  // kError, kSignal
  std::optional<std::int64_t> error;
  std::optional<std::string> report;
  std::optional<std::int64_t> signal;
  std::optional<std::string> signalName;
  std::int64_t pairsExamined = 0;
  std::int64_t pairsRetained = 0;
  std::vector<std::string> collated;  // kCompleted: the lines of velk3.txt
};

struct Results {
  std::string path;  // the file read, for messages
  RunRecord run;
  // Whole records, in the order examined: the reader keeps those of the
  // retained pairs only (every pair is in `outcomes`); AddPair(pair, true)
  // keeps any.
  std::vector<PairRecord> pairs;
  std::vector<PairOutcome> outcomes;  // every pair examined, in order
  std::vector<std::string> words;     // the reason texts the outcomes name
  std::int64_t retainedCount = 0;
  // Entry k-1 for list index k, filled as the pairs come.
  std::vector<CodesSeen> codesSeen;
  // Missing when the run was killed before its end record; the finished
  // pairs are still there.
  std::optional<EndRecord> end;

  // Takes in the next pair examined: its outcome, what it shows of its
  // variables' codes, and the whole record when it is retained or `whole`.
  void AddPair(PairRecord pair, bool whole);
  // The pairs examined, all kept whole (for records made by hand).
  void SetPairs(std::vector<PairRecord> all);
  const std::string& Word(std::uint32_t index) const { return words.at(index); }
  const CodesSeen* CodesOf(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > codesSeen.size()) return nullptr;
    return &codesSeen[static_cast<std::size_t>(index - 1)];
  }

 private:
  std::uint32_t WordIndex(const std::string& word);
  void NoteCodes(const PairRecord& pair);
  std::map<std::string, std::uint32_t> wordIndex_;
};

// ---- codebook of merovant-import ---------------------------------------

enum class CodeStatus {
  kCode,     // a category
  kSpecial,  // a user-missing value, coded above the top code
  kDropped,  // a user-missing value written as no answer
  kMissing,  // cases with no value at all
};

struct CodebookCode {
  CodeStatus status = CodeStatus::kCode;
  std::optional<int> code;  // the case-file code; none for dropped/missing
  std::string value;        // the original value as text, "lo..hi" for a band
  std::string valueLabel;
  std::int64_t cases = 0;
};

struct CodebookVariable {
  std::string name;          // the case-file suffix merovant sees
  std::string originalName;  // in the imported file
  std::string label;         // variable label
  std::string status;        // "imported", "skipped", ...
  std::string reason;
  std::vector<CodebookCode> codes;  // in file order

  const CodebookCode* FindCode(int code) const {
    for (const CodebookCode& entry : codes) {
      if (entry.code && *entry.code == code) return &entry;
    }
    return nullptr;
  }
};

struct Codebook {
  std::string path;
  std::vector<CodebookVariable> variables;
  std::map<std::string, std::size_t> byName;  // name -> index into variables
  // Variables of the original file that have no case-file name (not
  // imported): their names are still taken in that file.
  std::vector<std::string> unnamedOriginalNames;

  const CodebookVariable* Find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &variables[it->second];
  }
};

// Variable labels of a quillon label text ("V <name> <label>" per line),
// for runs without a codebook.
struct LabelTexts {
  std::string path;
  std::map<std::string, std::string> byName;
};

// Everything a writer is given.
struct ReportModel {
  Results results;
  std::optional<Codebook> codebook;
  std::optional<LabelTexts> labels;
  std::optional<StabilityTable> stability;  // merovant-stability's stability.csv
};

}  // namespace report

#endif  // REPORT_RESULTS_MODEL_H_
