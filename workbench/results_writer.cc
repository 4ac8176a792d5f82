#include "workbench/results_writer.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <span>
#include <utility>

#include "text/clock_text.h"
#include "text/field_text.h"
#include "text/run_time_error.h"
#include "text/text_writer.h"
#include "workbench/run_state.h"
#include "workbench/thread_annotations.h"

namespace workbench {

ReasonWords WordsOf(PassReason reason) {
  switch (reason) {
    case PassReason::kThresholdPassed:
      return {"threshold_passed", "the chi-square sum reached the threshold"};
    case PassReason::kBelowThreshold:
      return {"below_threshold", "the chi-square sum is below twice the degrees of freedom"};
    case PassReason::kNoStructure:
      return {"no_structure", "fewer than three categories were left: no structure"};
    case PassReason::kDichotomy:
      return {"dichotomy", "no category received the middle value 1: only a dichotomy"};
    case PassReason::kConstantCategory:
      return {"constant_category",
              "a category has the same count in every reference category"};
    case PassReason::kConstantCategoryPassed:
      return {"constant_category_passed",
              "a category has the same count in every reference category; the threshold "
              "of 0 or below is reached all the same"};
    case PassReason::kScaleRejected:
      return {"scale_rejected", "the scale was rejected"};
  }
  // Reached by a value that matches no enumerator, so the record still gets a string.
  return {"unknown", "unknown"};
}

// PassJson asks for these words when there is a rejection and writes null for kNone itself. The
// text is appended to the reason after a colon, so it has to read as a continuation.
ReasonWords WordsOf(ScaleRejection rejection) {
  switch (rejection) {
    case ScaleRejection::kNone:
      return {"none", ""};
    case ScaleRejection::kNoScaleFactor:
      return {"no_scale_factor",
              "no scale factor: a neighbour correlation of -1 has no logarithm, or the "
              "logarithms add up to 0"};
    case ScaleRejection::kValueOutOfRange:
      return {"value_out_of_range", "a scale value fell outside the scale"};
    case ScaleRejection::kNoMiddleValue:
      return {"no_middle_value", "the scale does not use the middle value 1"};
    case ScaleRejection::kKeptCategoryNotMiddle:
      return {"kept_category_not_middle",
              "the kept category of the last combination does not carry the middle value"};
    case ScaleRejection::kTooFewChanges:
      return {"too_few_changes", "fewer than two value changes so far for this pass index"};
    case ScaleRejection::kNotReproduced:
      return {"not_reproduced", "the earlier scale is not reproduced, read either way"};
    case ScaleRejection::kNotMonotonic:
      return {"not_monotonic", "the earlier scale values do not run one way"};
  }
  return {"unknown", "unknown"};
}

namespace {

// Storing a string in a JSON value checks nothing; it is dump() that throws type_error on bytes
// that are not UTF-8. Testing here keeps that exception from surfacing later, when a whole record
// is dumped.
bool IsValidUtf8(const std::string& bytes) {
  // The library that writes the file is the judge of what it accepts.
  try {
    (void)ResultsJson(bytes).dump();
    return true;
  } catch (const ResultsJson::type_error&) {
    return false;
  }
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // A plain char may be signed, and a byte from 0x80 up would then give a negative index into
    // kDigits. As unsigned, 0xFC gives 'f' and then 'c', high half first.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

// Keeps "no value" apart from 0: an empty optional becomes null, while a present 0 stays the
// number 0.
ResultsJson Optional(const std::optional<int>& value) {
  return value ? ResultsJson(*value) : ResultsJson(nullptr);
}

const Variable* VariableAt(const RunAnswers& run, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= run.variables.size()) return nullptr;
  return &run.variables[static_cast<std::size_t>(index)];
}

ResultsJson VariableJson(int index, const Variable& variable) {
  ResultsJson v;
  v["index"] = index;
  PutDataText(v, "name", variable.name);
  v["start_column"] = variable.startColumn;
  v["width"] = variable.width;
  PutDataText(v, "special_code", variable.specialCode);
  v["top_code"] = variable.topCode;
  PutDataText(v, "remark", variable.remark);
  return v;
}

// Used for the _text fields and for the combined line alike, so a coefficient reads the same in
// both places.
std::string CorrelationField(float r) { return text::FieldText("+.####", r); }

// An absent place is written as null. withPass adds the progress inside the pair, which the end
// record asks for with during_pair but not with before_pair.
ResultsJson PlaceJson(const std::optional<PairPlace>& place, bool withPass) {
  if (!place) return nullptr;
  ResultsJson p{{"i", place->i}, {"j", place->j}};
  if (withPass) {
    p["pass"] = Optional(place->pass);
    p["check"] = place->inCheck;
  }
  return p;
}

const char* EndWord(RunEnd ended) {
  switch (ended) {
    case RunEnd::kCompleted: return "completed";
    case RunEnd::kKey: return "key";
    case RunEnd::kError: return "error";
    case RunEnd::kSignal: return "signal";
    case RunEnd::kEndOfInput: return "end_of_input";
    case RunEnd::kAnswerRefused: return "answer_refused";
  }
  return "unknown";
}

// "signal":2,"signal_name":"SIGINT" as the end record holds them.
std::string SignalFields(int sig) {
  std::string fields = ResultsJson{{"signal", sig}, {"signal_name", text::SignalName(sig)}}.dump();
  return fields.substr(1, fields.size() - 2);
}

// The same for each terminating signal, in their order, made once.
const std::array<std::string, text::kTerminatingSignals.size()>& AllSignalFields() {
  static const auto fields = [] {
    std::array<std::string, text::kTerminatingSignals.size()> made;
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = SignalFields(text::kTerminatingSignals[k]);
    return made;
  }();
  return fields;
}

// Counts no run reaches, which stand in an end record's template where the
// real counts go.
constexpr int kExaminedMark = 2000000011;
constexpr int kRetainedMark = 2000000022;

std::string IsoTime(const text::ClockReading& now) {
  // The listing's own date and time texts, rearranged.
  const std::string date = text::DateText(now);  // MM-DD-YYYY
  // Year, month and day are picked from the positions 6, 0 and 3. No zone is appended, so the
  // result is a time of the clock reading as it stands.
  return date.substr(6) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + "T" +
         text::TimeText(now);
}

}  // namespace

// Bytes that are valid UTF-8 are stored unchanged, which covers plain ASCII. Others are read as
// code page 437, and the original bytes go in hex under the key with _raw added, so nothing is
// lost: a name of the single byte 0x81 gives "ü" and name_raw "81". The presence of the _raw key
// is the sign that a conversion took place.
void PutDataText(ResultsJson& object, const std::string& key, std::string_view bytes) {
  std::string text(bytes);
  if (IsValidUtf8(text)) {
    object[key] = std::move(text);
  } else {
    object[key] = text::Cp437ToUtf8(bytes);
    object[key + "_raw"] = Hex(bytes);
  }
}

ResultsJson RunRecordJson(const RunFacts& facts, const RunAnswers& run) {
  ResultsJson r;
  r["record"] = "run";
  r["format"] = kResultsFormat;
  r["version"] = kResultsVersion;
  r["program"] = "merovant";
  r["program_version"] = facts.programVersion;
  r["started"] = IsoTime(facts.started);
  PutDataText(r, "data_dir", facts.dataDir);
  PutDataText(r, "out_dir", facts.outDir);
  // Seeds as decimal texts: a JSON number above 2^53 does not survive
  // every reader.
  if (facts.resampleSeed) r["resample_seed"] = std::to_string(*facts.resampleSeed);
  if (facts.permuteOrderSeed) r["permute_order_seed"] = std::to_string(*facts.permuteOrderSeed);
  if (facts.answersGiven) {
    ResultsJson answers;
    PutDataText(answers, "variable_list", run.variableListPath);
    answers["variable_count"] = run.variableCount;
    answers["sample_size"] = run.sampleSize;
    answers["first_variable"] = run.firstVariable;
    r["answers"] = std::move(answers);
  } else {
    r["answers"] = nullptr;
  }
  if (facts.listRead) {
    ResultsJson variables = ResultsJson::array();
    for (std::size_t k = 1; k < run.variables.size(); ++k) {
      variables.push_back(VariableJson(static_cast<int>(k), run.variables[k]));
    }
    r["variables"] = std::move(variables);
  } else {
    r["variables"] = nullptr;
  }
  return r;
}

ResultsJson EndRecordJson(const EndFacts& facts) {
  ResultsJson r;
  r["record"] = "end";
  r["ended"] = EndWord(facts.ended);
  r["exit_code"] = Optional(facts.exitCode);
  r["before_pair"] = PlaceJson(facts.beforePair, false);
  r["during_pair"] = PlaceJson(facts.duringPair, true);
  r["error"] = Optional(facts.error);
  if (facts.report) {
    PutDataText(r, "report", *facts.report);
  } else {
    r["report"] = nullptr;
  }
  r["signal"] = Optional(facts.signal);
  r["signal_name"] = facts.signal ? ResultsJson(text::SignalName(*facts.signal)) : ResultsJson(nullptr);
  r["pairs_examined"] = facts.pairsExamined;
  r["pairs_retained"] = facts.pairsRetained;
  if (facts.collated) {
    ResultsJson lines = ResultsJson::array();
    ResultsJson raw = ResultsJson::array();
    bool anyRaw = false;
    for (const std::string& line : *facts.collated) {
      ResultsJson one;
      PutDataText(one, "line", line);
      lines.push_back(one["line"]);
      if (one.contains("line_raw")) {
        raw.push_back(one["line_raw"]);
        anyRaw = true;
      } else {
        raw.push_back(nullptr);
      }
    }
    r["collated"] = std::move(lines);
    if (anyRaw) r["collated_raw"] = std::move(raw);
  } else {
    r["collated"] = nullptr;
  }
  return r;
}

// dump() without an indent stays on one line and escapes line breaks inside strings, so the
// newline added here is a dependable record separator.
std::string RecordLine(const ResultsJson& record) { return record.dump() + "\n"; }

namespace {

// A record's text put together piece by piece: the keys and the fixed words
// are written as they stand, numbers by the library's own number texts, and
// only the texts that need escaping through its serializer, so that a pair's
// line costs no document of its own but reads byte for byte as
// the document of the record would. The pieces go straight into the
// line's room, which grows by doubling; Finish() ends the line there.
// An integer's decimal text at `p`, as std::to_chars writes it, the end
// returned. Most integers of a line are counts and codes below 1000: those
// take their digits from a table of pairs instead of a loop of divisions.
template <typename Integer>
char* DecimalText(char* p, Integer value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (value < 0 || value >= 1000) return std::to_chars(p, p + 24, value).ptr;
  const auto n = static_cast<unsigned>(value);
  if (n < 10) {
    *p = static_cast<char>('0' + n);
    return p + 1;
  }
  if (n >= 100) *p++ = static_cast<char>('0' + n / 100);
  std::memcpy(p, kPairs + 2 * (n % 100), 2);
  return p + 2;
}

class LineBuilder {
 public:
  // Into `out`, from its start, using its size as room.
  explicit LineBuilder(std::string& out) : out_(out), end_(0) {
    if (out_.size() < kFirstRoom) out_.resize(kFirstRoom);
  }
  // Ends the line and cuts the room to its text.
  void Finish() {
    *Room(1) = '\n';
    out_.resize(end_ + 1);
  }

  void Open(char bracket) {
    *Room(1) = bracket;
    ++end_;
    first_ = true;
  }
  void Close(char bracket) {
    *Room(1) = bracket;
    ++end_;
    first_ = false;
  }
  // The key of the next member, or the comma before the next element.
  [[gnu::always_inline]] void Key(std::string_view key) {
    char* p = Room(key.size() + 4);
    if (!first_) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '"';
    *p++ = ':';
    Done(p);
    first_ = true;  // the value takes no comma
  }
  void Next() { Separate(); }
  void Null() { Value("null"); }
  void Bool(bool value) { Value(value ? "true" : "false"); }
  template <typename Integer>
  [[gnu::always_inline]] void Int(Integer value) {
    char* p = Room(kIntRoom);
    if (!first_) *p++ = ',';
    Done(DecimalText(p, value));
    first_ = false;
  }
  // As the serializer writes a real: null unless finite, else the
  // library's shortest text of the float. For a whole number below a
  // million (thresholds and recode values, a third of a line's reals) that
  // text is its digits and ".0", which are written at once.
  void Real(float value) {
    if (!std::isfinite(value)) return Null();
    char* p = Room(kRealRoom + 1);
    if (!first_) *p++ = ',';
    const float size = std::fabs(value);
    if (size < 1e6f && size == std::trunc(size)) {
      if (std::signbit(value)) *p++ = '-';
      p = std::to_chars(p, p + kIntRoom, static_cast<std::int32_t>(size)).ptr;
      *p++ = '.';
      *p++ = '0';
      Done(p);
    } else {
      Done(nlohmann::detail::to_chars(p, p + kRealRoom, value));
    }
    first_ = false;
  }
  void Real(const std::optional<float>& value) { value ? Real(*value) : Null(); }
  // A fixed text of the format, in up to three parts: plain ASCII that
  // needs no escaping.
  void Word(std::string_view word, std::string_view more = {}, std::string_view last = {}) {
    char* p = Room(word.size() + more.size() + last.size() + 3);
    if (!first_) *p++ = ',';
    *p++ = '"';
    for (std::string_view part : {word, more, last}) {
      if (!part.empty()) std::memcpy(p, part.data(), part.size());
      p += part.size();
    }
    *p++ = '"';
    Done(p);
    first_ = false;
  }
  // Any text: escaped by the library unless it is plain already.
  void Text(const std::string& text) {
    if (Plain(text)) return Word(text);
    Serialized(ResultsJson(text));
  }
  // The members PutDataText(object, key, bytes) sets, in its order.
  void DataText(std::string_view key, const std::string& bytes) {
    if (Plain(bytes)) {
      Key(key);
      return Word(bytes);
    }
    ResultsJson members = ResultsJson::object();
    PutDataText(members, std::string(key), bytes);
    for (const auto& [name, value] : members.items()) {
      Key(name);
      Serialized(value);
    }
  }
  void Ints(std::span<const std::int32_t> values) { IntList(values); }
  void Ints(std::span<const std::int64_t> values) { IntList(values); }

 private:
  template <typename Integer>
  void IntList(std::span<const Integer> values) {
    // Room for the whole list at once; like Open(), after a key or Next().
    char* p = Room(values.size() * kIntRoom + 2);
    *p++ = '[';
    bool first = true;
    for (Integer v : values) {
      if (!first) *p++ = ',';
      p = DecimalText(p, v);
      first = false;
    }
    *p++ = ']';
    Done(p);
    first_ = false;
  }

  static constexpr std::size_t kFirstRoom = 4096;  // most pairs' lines fit
  static constexpr std::size_t kIntRoom = 24;   // a comma and any 64-bit integer
  static constexpr std::size_t kRealRoom = 64;  // the serializer's own buffer
  // Printable ASCII other than the two characters JSON escapes.
  static bool Plain(std::string_view text) {
    for (char c : text) {
      if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    }
    return true;
  }
  // Where the next `n` bytes go; Done() says where they ended.
  [[gnu::always_inline]] char* Room(std::size_t n) {
    if (end_ + n > out_.size()) Grow(n);
    return out_.data() + end_;
  }
  // Out of the way of the pieces, which are written thousands of times a
  // line and fit the room nearly always.
  [[gnu::noinline]] void Grow(std::size_t n) { out_.resize(std::max(out_.size() * 2, end_ + n)); }
  void Done(const char* p) { end_ = static_cast<std::size_t>(p - out_.data()); }
  void Separate() {
    if (!first_) {
      *Room(1) = ',';
      ++end_;
    }
    first_ = false;
  }
  void Value(std::string_view literal) {
    Separate();
    std::memcpy(Room(literal.size()), literal.data(), literal.size());
    end_ += literal.size();
  }
  // A value as the library writes it, for the texts that need escaping.
  void Serialized(const ResultsJson& value) {
    std::string text;
    nlohmann::detail::serializer<ResultsJson> serializer(
        nlohmann::detail::output_adapter<char, std::string>(text), ' ',
        nlohmann::detail::error_handler_t::strict);
    serializer.dump(value, false, false, 0);
    Separate();
    std::memcpy(Room(text.size()), text.data(), text.size());
    end_ += text.size();
  }

  std::string& out_;
  std::size_t end_;
  bool first_ = true;
};

// The room of lines written and done with, for the next lines. A line
// made on a thread that runs pairs ahead is written on the loop's thread,
// where freeing it would wait for the other thread's allocator; kept here,
// a room goes back to whichever thread makes a line next, and the threads
// allocate nothing for lines once the rooms are large enough.
class LineRooms {
 public:
  std::string Take() EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    if (rooms_.empty()) return {};
    std::string room = std::move(rooms_.back());
    rooms_.pop_back();
    return room;
  }
  void Give(std::string room) EXCLUDES(mutex_) {
    if (room.capacity() > kLargestKept) return;
    MutexLock lock(mutex_);
    if (rooms_.size() < kMostKept) rooms_.push_back(std::move(room));
  }

 private:
  static constexpr std::size_t kMostKept = 256;  // more than the pairs run ahead at once
  static constexpr std::size_t kLargestKept = std::size_t{1} << 20;
  Mutex mutex_;
  std::vector<std::string> rooms_ GUARDED_BY(mutex_);
};

LineRooms& SharedLineRooms() {
  static LineRooms rooms;
  return rooms;
}

void PutNameLine(LineBuilder& line, std::string_view key, const RunAnswers& run, int index) {
  const Variable* variable = VariableAt(run, index);
  static const std::string kNone;
  line.DataText(key, variable != nullptr ? variable->name : kNone);
}

void PassLine(LineBuilder& line, const PassRecord& pass, const RunAnswers& run) {
  line.Open('{');
  line.Key("pass");
  line.Int(pass.pass);
  line.Key("scaled");
  line.Int(pass.scaled);
  PutNameLine(line, "scaled_name", run, pass.scaled);
  line.Key("over");
  line.Int(pass.over);
  PutNameLine(line, "over_name", run, pass.over);
  line.Key("codes_are");
  line.Word(pass.pass >= 5 ? "scale values" : "codes");
  line.Key("outcome");
  line.Word(pass.passed ? "passed" : "failed");
  const ReasonWords reason = WordsOf(pass.reason);
  line.Key("reason");
  line.Word(reason.word);
  line.Key("rejection");
  if (pass.rejection != ScaleRejection::kNone) {
    const ReasonWords rejection = WordsOf(pass.rejection);
    line.Word(rejection.word);
    line.Key("reason_text");
    line.Word(reason.text, ": ", rejection.text);
  } else {
    line.Null();
    line.Key("reason_text");
    line.Word(reason.text);
  }
  line.Key("chi_square");
  line.Real(pass.chiSquare);
  line.Key("chi_square_printed");
  if (pass.chiSquarePrinted) {
    line.Int(*pass.chiSquarePrinted);
  } else {
    line.Null();
  }
  line.Key("df");
  line.Int(pass.degreesOfFreedom);
  line.Key("threshold");
  line.Real(pass.threshold);
  line.Key("categories_before");
  line.Int(pass.codesBefore.size());
  line.Key("categories_after");
  line.Int(pass.categoriesAfter);
  line.Key("reference_categories");
  line.Int(pass.referenceCategories);
  line.Key("codes_before");
  line.Ints(pass.codesBefore);
  line.Key("codes_after");
  line.Ints(pass.codesAfter);
  line.Key("combinations");
  line.Open('[');
  for (const CombinationEntry& e : pass.combinations) {
    line.Next();
    line.Open('{');
    line.Key("kept");
    line.Int(e.kept);
    line.Key("merged");
    line.Int(e.merged);
    line.Close('}');
  }
  line.Close(']');
  line.Key("table");
  line.Open('{');
  line.Key("rows");
  line.Ints(pass.table.rows);
  line.Key("columns");
  line.Ints(pass.table.columns);
  line.Key("counts");
  line.Open('[');
  const std::size_t width = pass.table.columns.size();
  const std::span<const std::int32_t> counts(pass.table.counts);
  for (std::size_t at = 0; width != 0 && at < counts.size(); at += width) {
    line.Next();
    line.Ints(counts.subspan(at, std::min(width, counts.size() - at)));
  }
  line.Close(']');
  line.Close('}');
  line.Key("log_total");
  line.Real(pass.logTotal);
  line.Key("ties");
  line.Int(pass.ties);
  line.Key("chain_breaks");
  line.Int(pass.chainBreaks);
  if (pass.fragmentWritten) {
    line.Key("scale");
    line.Open('[');
    for (const FragmentLine& f : pass.fragment) {
      const std::size_t k = static_cast<std::size_t>(f.position - 1);
      line.Next();
      line.Open('{');
      line.Key("position");
      line.Int(f.position);
      line.Key("codes");
      line.Ints(f.codes);
      line.Key("value");
      line.Int(f.value);
      line.Key("log_cum");
      if (k < pass.logCumulated.size()) {
        line.Real(pass.logCumulated[k]);
      } else {
        line.Null();
      }
      line.Close('}');
    }
    line.Close(']');
    line.Key("case_else");
    line.Open('[');
    for (const ElseCode& e : pass.caseElse) {
      line.Next();
      line.Open('{');
      line.Key("code");
      line.Int(e.code);
      line.Key("map_value");
      line.Real(e.mapValue);
      line.Close('}');
    }
    line.Close(']');
  } else {
    line.Key("scale");
    line.Null();
    line.Key("case_else");
    line.Null();
  }
  line.Close('}');
}

void CheckLine(LineBuilder& line, const CorrelationRecord& check) {
  const std::pair<const char*, float> coefficients[] = {
      {"r12", check.r12}, {"r34", check.r34}, {"r56", check.r56}};
  line.Open('{');
  for (const auto& [key, r] : coefficients) {
    line.Key(key);
    if (check.defined) {
      line.Real(r);
    } else {
      line.Null();
    }
  }
  const char* const textKeys[] = {"r12_text", "r34_text", "r56_text"};
  for (std::size_t k = 0; k < 3; ++k) {
    const float r = coefficients[k].second;
    line.Key(textKeys[k]);
    if (check.defined) {
      line.Text(CorrelationField(r));
    } else {
      line.Null();
    }
  }
  line.Key("defined");
  line.Bool(check.defined);
  line.Key("retained");
  line.Bool(check.retained);
  line.Key("line");
  if (check.retained) {
    line.Text("r12, scatter r34, r56 " + CorrelationField(check.r12) +
              CorrelationField(check.r34) + CorrelationField(check.r56));
  } else {
    line.Null();
  }
  line.Key("scatter");
  line.Open('[');
  for (const auto& row : check.scatter) {
    line.Next();
    line.Ints(row);
  }
  line.Close(']');
  line.Close('}');
}

}  // namespace

std::string PairRecordLine(const PairRecord& pair, const RunAnswers& run) {
  std::string out = SharedLineRooms().Take();
  LineBuilder line(out);
  line.Open('{');
  line.Key("record");
  line.Word("pair");
  line.Key("i");
  line.Int(pair.i);
  line.Key("j");
  line.Int(pair.j);
  PutNameLine(line, "name_i", run, pair.i);
  PutNameLine(line, "name_j", run, pair.j);
  line.Key("listing");
  line.Text(pair.listing);
  const bool retained = pair.check && pair.check->retained;
  line.Key("listing_kept");
  line.Bool(retained);
  line.Key("passes");
  line.Open('[');
  for (const PassRecord& pass : pair.passes) {
    line.Next();
    PassLine(line, pass, run);
  }
  line.Close(']');
  line.Key("deepest_pass");
  line.Int(pair.passes.empty() ? 0 : pair.passes.back().pass);
  line.Key("decision");
  line.Word(retained ? "retained" : "dropped");
  line.Key("reason");
  if (retained) {
    line.Word("retained");
  } else if (!pair.check) {
    line.Word("pass_failed");
  } else if (!pair.check->defined) {
    line.Word("correlation_undefined");
  } else {
    line.Word("correlations_differ");
  }
  line.Key("check");
  if (pair.check) {
    CheckLine(line, *pair.check);
  } else {
    line.Null();
  }
  line.Close('}');
  line.Finish();
  return out;
}

std::string TakePairRecordLine(PairRecord& pair, const RunAnswers& run) {
  std::string line = PairRecordLine(pair, run);
  std::vector<PassRecord>().swap(pair.passes);
  if (pair.check) std::vector<std::vector<std::int64_t>>().swap(pair.check->scatter);
  return line;
}

ResultsWriter::ResultsWriter(text::Platform& platform, std::string path)
    : platform_(platform), path_(std::move(path)) {}

ResultsWriter::~ResultsWriter() {
  // Covers a writer dropped without WriteEnd. No end record is written, and the status is
  // discarded because a destructor is no place to raise an error.
  if (fd_ >= 0) (void)platform_.Close(fd_);
}

namespace {

// A file is replaced only when it is empty or holds a results file already:
// a slip of the option (the variable list, summe.txt) must not cost data.
bool ReplaceableFile(text::Platform& platform, const std::string& path) {
  if (!platform.Exists(path)) return true;
  int fd = -1;
  // A file that cannot be opened here counts as replaceable, so that Open makes its own attempt
  // and reports the system's error text if that fails too.
  if (!platform.OpenForWriting(path, text::OpenKind::kReadWrite, &fd).ok) return true;
  std::int64_t length = 0;
  std::string head;
  // How every results file begins: {"record":"run","format":"merovant-results"
  std::string prefix = ResultsJson{{"record", "run"}, {"format", kResultsFormat}}.dump();
  // Without its closing brace the text is the start of a longer record. The version comes after
  // the format, so a results file of any version matches.
  prefix.pop_back();
  bool replaceable = true;
  if (platform.Length(fd, &length).ok && length > 0) {
    // A file shorter than the prefix cannot equal it and is kept.
    replaceable = platform.ReadAt(fd, 0, prefix.size(), &head).ok && head == prefix;
  }
  (void)platform.Close(fd);
  return replaceable;
}

}  // namespace

std::optional<std::string> ResultsWriter::Open() {
  if (path_.empty()) return std::string("--results needs a file name");
  if (platform_.IsDirectory(path_)) return "--results " + path_ + ": is a directory";
  // This test has to come before the opening below, since kTruncate empties the file.
  if (!ReplaceableFile(platform_, path_)) {
    return "--results " + path_ + ": exists and is not a results file; not replaced";
  }
  text::IoStatus status = platform_.OpenForWriting(path_, text::OpenKind::kTruncate, &fd_);
  if (!status.ok) {
    // A negative fd_ means "no file" throughout the class: the writing calls and Close then return
    // without doing anything.
    fd_ = -1;
    return "--results " + path_ + ": cannot be written: " + std::strerror(status.error);
  }
  return std::nullopt;
}

void ResultsWriter::Start(const RunAnswers& run, RunFacts facts) {
  run_ = &run;
  facts_ = std::move(facts);
  template_.made = false;
  PrepareSignalEnds();
}

void ResultsWriter::AnswersGiven() {
  facts_.answersGiven = true;
  template_.made = false;
  PrepareSignalEnds();
}

void ResultsWriter::WriteRun() {
  facts_.listRead = true;
  template_.made = false;
  SignalEndsFor(pair_, pairsExamined_, pairsRetained_, true, spareEnds_);
  WriteLine(RecordLine(RunRecordJson(facts_, *run_)), [&] {
    runWritten_ = true;
    signalEnds_.swap(spareEnds_);
  });
}

void ResultsWriter::BeginPair(int i, int j) {
  pair_ = PairPlace{i, j, std::nullopt, false};
  PrepareSignalEnds();
}

void ResultsWriter::BeginPass(int pass) {
  // Without a pair in progress there is nothing to mark, so a pass outside a pair is ignored.
  if (!pair_) return;
  pair_->pass = pass;
  PrepareSignalEnds();
}

void ResultsWriter::BeginCheck() {
  if (!pair_) return;
  // The check follows the passes, so an interruption from here on is reported with pass null and
  // check true.
  pair_->pass.reset();
  pair_->inCheck = true;
  PrepareSignalEnds();
}

void ResultsWriter::WritePair(const PairRecord& pair, std::string line) {
  if (line.empty()) line = PairRecordLine(pair, *run_);
  const int examined = pairsExamined_ + 1;
  const int retained = pairsRetained_ + (pair.check && pair.check->retained ? 1 : 0);
  SignalEndsFor(std::nullopt, examined, retained, runWritten_, spareEnds_);
  // The record and the count that takes it in are one step for a signal: the
  // end record it writes counts every pair record before it, and is never in
  // a pair whose record stands.
  WriteLine(line, [&] {
    pairsExamined_ = examined;
    pairsRetained_ = retained;
    pair_.reset();
    signalEnds_.swap(spareEnds_);
  });
  SharedLineRooms().Give(std::move(line));
}

std::optional<PairPlace> ResultsWriter::CurrentPair() const { return pair_; }

std::string ResultsWriter::EndLines(EndFacts facts) const {
  facts.pairsExamined = pairsExamined_;
  facts.pairsRetained = pairsRetained_;
  return EndLinesWith(facts, runWritten_);
}

std::string ResultsWriter::EndLinesWith(const EndFacts& facts, bool runWritten) const {
  std::string lines;
  if (!runWritten) lines = RecordLine(RunRecordJson(facts_, *run_));
  return lines + RecordLine(EndRecordJson(facts));
}

void ResultsWriter::WriteEnd(EndFacts facts) {
  if (ended_ || broken_ || fd_ < 0) return;
  // Once written, a signal adds no second end record.
  WriteLine(EndLines(std::move(facts)), [&] { ended_ = true; });
  Close();
}

// For places where a failure to write must not replace the error already being reported. An
// exception leaving a noexcept function would end the program through std::terminate, hence the
// catch-all.
void ResultsWriter::WriteEndQuietly(EndFacts facts) noexcept {
  try {
    WriteEnd(std::move(facts));
  } catch (...) {
    // The run is ending with its own report already.
  }
}

void ResultsWriter::WriteSignalEnd(int sig) noexcept {
  if (ended_ || broken_ || fd_ < 0) return;
  std::size_t k = 0;
  while (k < text::kTerminatingSignals.size() && text::kTerminatingSignals[k] != sig) ++k;
  if (k == text::kTerminatingSignals.size()) return;
  if (signalEnds_.head.empty()) {  // nothing prepared yet
    ended_ = true;
    return;
  }
  // The signal's own fields stand between the parts prepared for every
  // signal alike.
  const std::string* parts[] = {&signalEnds_.head, &signalEnds_.place, &signalEnds_.middle,
                                &(*signalFields_)[k], &signalEnds_.counts};
  for (const std::string* part : parts) {
    std::size_t done = 0;
    while (done < part->size()) {
      ssize_t n = ::write(fd_, part->data() + done, part->size() - done);
      if (n <= 0) {
        ended_ = true;
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ended_ = true;
}

void ResultsWriter::WriteLine(const std::string& line, const std::function<void()>& written) {
  if (broken_ || fd_ < 0) return;
  text::IoStatus status;
  {
    // A signal never sees half a record, nor a record without what the
    // writer notes of it.
    text::DeferredSignalHold hold;
    status = platform_.WriteAll(fd_, line);
    if (!status.ok) broken_ = true;
    if (status.ok && written) written();
  }
  if (!status.ok) {
    text::RunTimeError(text::WriteErrorNumber(status.error),
                       {text::FileAction::kWriting, path_, path_, ""});
  }
}

const ResultsWriter::EndTemplate& ResultsWriter::TemplateFor(bool runWritten) const {
  if (template_.made && template_.runWritten == runWritten) return template_;
  EndFacts facts;
  facts.ended = RunEnd::kSignal;
  facts.signal = text::kTerminatingSignals[0];
  facts.pairsExamined = kExaminedMark;
  facts.pairsRetained = kRetainedMark;
  const std::string whole = EndLinesWith(facts, runWritten);
  // Unescaped quotes cannot stand inside a string, so the last match of
  // each is the end record's own field.
  const std::string place = "\"during_pair\":null";
  const std::string examined = "\"pairs_examined\":" + std::to_string(kExaminedMark);
  const std::string retained = "\"pairs_retained\":" + std::to_string(kRetainedMark);
  const std::string& signal = AllSignalFields()[0];
  const std::size_t atPlace = whole.rfind(place) + place.size() - 4;  // "null"
  const std::size_t atSignal = whole.rfind(signal);
  const std::size_t atExamined = whole.rfind(examined) + examined.size() - std::to_string(kExaminedMark).size();
  const std::size_t atRetained = whole.rfind(retained) + retained.size() - std::to_string(kRetainedMark).size();
  EndTemplate& t = template_;
  t.beforePlace = whole.substr(0, atPlace);
  t.beforeSignal = whole.substr(atPlace + 4, atSignal - atPlace - 4);
  t.beforeExamined = whole.substr(atSignal + signal.size(), atExamined - atSignal - signal.size());
  const std::size_t afterExamined = atExamined + std::to_string(kExaminedMark).size();
  t.beforeRetained = whole.substr(afterExamined, atRetained - afterExamined);
  t.after = whole.substr(atRetained + std::to_string(kRetainedMark).size());
  t.runWritten = runWritten;
  t.made = true;
  ++t.number;
  return t;
}

void ResultsWriter::SignalEndsFor(const std::optional<PairPlace>& place, int examined,
                                  int retained, bool runWritten, SignalEnds& prepared) const {
  // This runs before every pass: only the place is made each time, as
  // PlaceJson(place, true) would write it, into a string whose room is kept;
  // the parts around it are copied from the template only when it or the
  // counts have changed since `prepared` was made. What differs from signal
  // to signal is added only when one comes.
  const EndTemplate& t = TemplateFor(runWritten);
  if (prepared.madeFrom != t.number) {
    prepared.head = t.beforePlace;
    prepared.middle = t.beforeSignal;
  }
  if (prepared.madeFrom != t.number || prepared.examined != examined ||
      prepared.retained != retained) {
    char digits[16];
    auto put = [&](int n) {
      prepared.counts.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    prepared.counts.assign(t.beforeExamined);
    put(examined);
    prepared.counts.append(t.beforeRetained);
    put(retained);
    prepared.counts.append(t.after);
    prepared.examined = examined;
    prepared.retained = retained;
  }
  prepared.madeFrom = t.number;
  std::string& text = prepared.place;
  text.clear();
  if (place) {
    char digits[16];
    auto put = [&](int n) { text.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr); };
    text.append("{\"i\":");
    put(place->i);
    text.append(",\"j\":");
    put(place->j);
    text.append(",\"pass\":");
    if (place->pass) {
      put(*place->pass);
    } else {
      text.append("null");
    }
    text.append(place->inCheck ? ",\"check\":true}" : ",\"check\":false}");
  } else {
    text.append("null");
  }
}

std::string ResultsWriter::PreparedSignalEnd(int sig) const {
  std::size_t k = 0;
  while (k + 1 < text::kTerminatingSignals.size() && text::kTerminatingSignals[k] != sig) ++k;
  if (signalEnds_.head.empty()) return {};
  return signalEnds_.head + signalEnds_.place + signalEnds_.middle + (*signalFields_)[k] +
         signalEnds_.counts;
}

void ResultsWriter::PrepareSignalEnds() {
  if (run_ == nullptr) return;
  signalFields_ = &AllSignalFields();
  SignalEndsFor(pair_, pairsExamined_, pairsRetained_, runWritten_, spareEnds_);
  text::DeferredSignalHold hold;
  signalEnds_.swap(spareEnds_);
}

void ResultsWriter::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  {
    text::DeferredSignalHold hold;
    fd_ = -1;
  }
  text::IoStatus status = platform_.Close(fd);
  if (!status.ok) {
    text::RunTimeError(text::WriteErrorNumber(status.error),
                       {text::FileAction::kWriting, path_, path_, ""});
  }
}

}  // namespace workbench
