// The results file (--results FILE): JSON Lines records of a run, one run
// record, one record per finished pair and one end record, each handed to
// the system as soon as it is complete so that a run ended by a key, an
// error or a signal keeps every finished pair. docs/results-format.md
// describes every field.
#ifndef WORKBENCH_RESULTS_WRITER_H_
#define WORKBENCH_RESULTS_WRITER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "text/platform.h"
#include "workbench/pass_record.h"
#include "text/signal_guard.h"

namespace workbench {

struct RunAnswers;

// Reals go out as 32-bit floats (the shortest decimal that reads back to the
// stored value); keys keep the order in which they are set.
using ResultsJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                         std::int64_t, std::uint64_t, float>;

inline constexpr const char* kResultsFormat = "merovant-results";
inline constexpr int kResultsVersion = 1;

// Sets `key` to a text from the data: unchanged when it is valid UTF-8,
// otherwise decoded as code page 437 with the bytes in hexadecimal under
// key + "_raw".
void PutDataText(ResultsJson& object, const std::string& key, std::string_view bytes);

// What the run record says besides the run state.
struct RunFacts {
  std::string programVersion;
  text::ClockReading started;
  std::string dataDir;
  std::string outDir;
  bool answersGiven = false;  // all four answers are in the run state
  bool listRead = false;      // the variable list is in the run state
  // The seeds of --resample and --permute-order, when given.
  std::optional<std::uint64_t> resampleSeed{};
  std::optional<std::uint64_t> permuteOrderSeed{};
};

enum class RunEnd { kCompleted, kKey, kError, kSignal, kEndOfInput, kAnswerRefused };

struct PairPlace {
  int i = 0;
  int j = 0;
  std::optional<int> pass;  // empty: not yet in a pass, or in the correlation check
  bool inCheck = false;
};

struct EndFacts {
  RunEnd ended = RunEnd::kCompleted;
  std::optional<int> exitCode;
  std::optional<PairPlace> beforePair;
  std::optional<PairPlace> duringPair;
  std::optional<int> error;
  std::optional<std::string> report;
  std::optional<int> signal;
  int pairsExamined = 0;
  int pairsRetained = 0;
  std::optional<std::vector<std::string>> collated;
};

ResultsJson RunRecordJson(const RunFacts& facts, const RunAnswers& run);
ResultsJson EndRecordJson(const EndFacts& facts);

// A record as one line of the file.
std::string RecordLine(const ResultsJson& record);

// A pair's record as its line, put together piece by piece without a
// document of its own; the bytes are those the library writes for the
// record's document (docs/results-format.md lists its members).
std::string PairRecordLine(const PairRecord& pair, const RunAnswers& run);

// A pass's reason in the file: its word and the sentence that says it;
// the same for the test that rejected a scale.
struct ReasonWords {
  const char* word;
  const char* text;
};
ReasonWords WordsOf(PassReason reason);
ReasonWords WordsOf(ScaleRejection rejection);

// PairRecordLine(pair, run), after which `pair` keeps only what
// ResultsWriter::WritePair reads besides the line: the thread that made
// the passes' and the check's parts gives them back itself, where its own
// allocator has them, instead of the thread that writes the line.
std::string TakePairRecordLine(PairRecord& pair, const RunAnswers& run);

class ResultsWriter {
 public:
  ResultsWriter(text::Platform& platform, std::string path);
  ~ResultsWriter();
  ResultsWriter(const ResultsWriter&) = delete;
  ResultsWriter& operator=(const ResultsWriter&) = delete;

  // Creates (or replaces) the file. The reason when it cannot be used.
  std::optional<std::string> Open();

  // The run state the records describe; set before anything is written.
  void Start(const RunAnswers& run, RunFacts facts);
  void AnswersGiven();
  // Writes the run record (the variable list has been read).
  void WriteRun();
  // The pair loop's progress, for the end record of an interrupted run.
  void BeginPair(int i, int j);
  void BeginPass(int pass);
  void BeginCheck();
  // `line`, when not empty, is the record as PairRecordLine() makes it,
  // made beforehand.
  void WritePair(const PairRecord& pair, std::string line = {});

  // The end record (with the run record first when that is still owed),
  // then the file is closed. Write failures end the run like any output
  // fault; the quiet form, for the way out after an error, swallows them.
  void WriteEnd(EndFacts facts);
  void WriteEndQuietly(EndFacts facts) noexcept;

  // From a signal handler: only write(2) on bytes prepared beforehand.
  void WriteSignalEnd(int sig) noexcept;
  // The bytes WriteSignalEnd(sig) would write now.
  std::string PreparedSignalEnd(int sig) const;
  // The end record of `facts` with the pairs written so far (and the run
  // record first when that is still owed).
  std::string EndLines(EndFacts facts) const;

  // The interrupted pair, when a pair was begun and not written.
  std::optional<PairPlace> CurrentPair() const;

 private:
  // The end record a signal would write, in the parts the handler writes
  // in turn, the signal's own fields between `middle` and `counts`, and
  // what they were made from, so that the next state remakes only the parts
  // that change: the place before every pass, the counts after every pair.
  struct SignalEnds {
    std::string head;    // up to the place; empty: nothing prepared
    std::string place;
    std::string middle;  // from the place to the signal's fields
    std::string counts;  // the rest, with the pairs examined and retained
    int madeFrom = 0;    // the template's number
    int examined = -1;
    int retained = -1;
    void swap(SignalEnds& other) noexcept {
      head.swap(other.head);
      place.swap(other.place);
      middle.swap(other.middle);
      counts.swap(other.counts);
      std::swap(madeFrom, other.madeFrom);
      std::swap(examined, other.examined);
      std::swap(retained, other.retained);
    }
  };
  // Writes a line; `written`, when given, runs once it is written, in the
  // same signal hold.
  void WriteLine(const std::string& line, const std::function<void()>& written = {});
  std::string EndLinesWith(const EndFacts& facts, bool runWritten) const;
  // The end records a signal would write, at `place` with those counts, and
  // the run record before them unless it is written, into `prepared`.
  void SignalEndsFor(const std::optional<PairPlace>& place, int examined, int retained,
                     bool runWritten, SignalEnds& prepared) const;
  void PrepareSignalEnds();
  void Close();

  // The signal's end records (and the run record before them) as text
  // around the three things that change from pass to pass: the place, the
  // pairs examined and the pairs retained; made once for each state of the
  // run record, so that preparing them before every pass builds no JSON.
  struct EndTemplate {
    bool made = false;
    bool runWritten = false;
    int number = 0;  // counts the templates made, from 1
    std::string beforePlace;
    std::string beforeSignal;  // after the place
    std::string beforeExamined;  // after the signal's fields
    std::string beforeRetained;
    std::string after;
  };
  const EndTemplate& TemplateFor(bool runWritten) const;

  text::Platform& platform_;
  std::string path_;
  int fd_ = -1;
  const RunAnswers* run_ = nullptr;
  RunFacts facts_;
  bool runWritten_ = false;
  bool ended_ = false;
  bool broken_ = false;  // a write failed: the file ends in an unknown place
  std::optional<PairPlace> pair_;
  int pairsExamined_ = 0;
  int pairsRetained_ = 0;
  // The end record for each terminating signal, ready for the handler.
  SignalEnds signalEnds_;
  // The records made for the next state, swapped in when it is reached; the
  // ones swapped out lend their room to the next.
  SignalEnds spareEnds_;
  // "signal":N,"signal_name":"..." for each terminating signal, in order.
  const std::array<std::string, text::kTerminatingSignals.size()>* signalFields_ = nullptr;
  // Reset whenever the run's facts change.
  mutable EndTemplate template_;
};

}  // namespace workbench

#endif  // WORKBENCH_RESULTS_WRITER_H_
