/*
 * Reads a results file, one JSON record per line, into a Results and throws a ReportError naming
 * path and line at the first thing that does not fit. ReadResultsLines drives it: the run record
 * must come first, because its variable list and first variable are what the pair records are
 * checked against. Each pair goes through ReadPair, then PairOrder::Take, then the caller's
 * handler, and last into Results::AddPair. The end record is compared with what was gathered and
 * closes the file. Record wraps a JSON object for all these readers and gives typed, range-checked
 * access to its keys.
 */
#include "report/results/results_reader.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>

#include "report/results/input_file.h"
#include "report/results/json_record.h"
#include "report/report_error.h"

namespace report {

namespace {

// Codes and values beyond this have no place in the run's tables.
constexpr std::int64_t kLargestCode = 999;
// The largest finite float, for values with no bound but finiteness.
constexpr float kLargestReal = std::numeric_limits<float>::max();
// A scale value: 0, 1 or 2.
constexpr std::int64_t kLargestScaleValue = 2;

// Without a precision, to_chars writes the shortest decimal that reads back as the same float, so
// 0.1f comes out as "0.1". No float needs the full 32 characters in that form.
std::string FloatText(float value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
// answers passed in were limited to 32767 when read, which keeps the cast to int defined.
int RoundedAnswer(float answer) { return static_cast<int>(std::nearbyint(answer)); }

// A view of one JSON object that knows where it stands in the file, so each getter can fail with a
// full message. It keeps the path by reference and `what` and the parent as pointers, so all of
// these must outlive it.
class Record {
 public:
  // `what` names the record in messages ("pair record").
  Record(JsonValue object, const std::string& path, std::int64_t line, const char* what)
      : object_(object), path_(path), line_(line), what_(what) {}

  // Being [[noreturn]], it may end a getter that returns a value, as in RealOf and the digit
  // lambda of HexBytes.
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ReportError(path_, line_, What() + ": " + reason);
  }

  // "pair record, pass 2, CASE line": built only for a message, since
  // records hold many parts.
  std::string What() const {
    // The parent's text comes first, so the chain reads from the outermost record inwards.
    std::string what = parent_ != nullptr ? parent_->What() + ", " + what_ : std::string(what_);
    if (number_ > 0) what += " " + std::to_string(number_);
    return what;
  }

  // Gives nothing only when the key is absent; a key holding null still comes back as a value.
  // `value` starts as the object itself merely to have something for Find to overwrite.
  std::optional<JsonValue> Find(const char* key) const {
    JsonValue value = object_;
    if (!object_.Find(key, &value)) return std::nullopt;
    return value;
  }
  // Fails on an absent key only. A null passes through here and is refused by the type check of
  // the getter that called.
  JsonValue Need(const char* key) const {
    std::optional<JsonValue> value = Find(key);
    if (!value) Fail(std::string("no \"") + key + "\"");
    return *value;
  }
  // An absent key and an explicit null count as the same, and all optional items rely on that.
  bool IsNull(const char* key) const {
    std::optional<JsonValue> value = Find(key);
    return !value || value->is_null();
  }

  std::int64_t Int(const char* key, std::int64_t low, std::int64_t high) const {
    return IntOf(Need(key), key, low, high);
  }
  // Only absence or null gives an empty result; a wrong type or a number out of range still fails.
  // The other optional getters work the same way.
  std::optional<std::int64_t> OptInt(const char* key, std::int64_t low, std::int64_t high) const {
    if (IsNull(key)) return std::nullopt;
    return Int(key, low, high);
  }
  // Takes the value rather than looking it up, so that elements of a list can be checked under the
  // list's key. Both bounds are inclusive.
  std::int64_t IntOf(JsonValue value, const std::string& key, std::int64_t low,
                     std::int64_t high) const {
    std::int64_t number = 0;
    if (value.is_number_integer()) {
      if (value.is_number_unsigned()) {
        // The cast below would turn a larger number negative: 18446744073709551615 would become -1
        // and could then pass the range check.
        const std::uint64_t u = value.Unsigned();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          Fail("\"" + key + "\" is out of range");
        }
        number = static_cast<std::int64_t>(u);
      } else {
        number = value.Signed();
      }
    } else {
      Fail("\"" + key + "\" is not a whole number");
    }
    if (number < low || number > high) {
      Fail("\"" + key + "\" is " + std::to_string(number) + ", outside " + std::to_string(low) +
           ".." + std::to_string(high));
    }
    return number;
  }
  // The cast loses nothing as long as the bounds fit an int. The callers pass at most 32767 or the
  // length of the variable list, which its own index check holds to the same limit.
  int SmallInt(const char* key, std::int64_t low, std::int64_t high) const {
    return static_cast<int>(Int(key, low, high));
  }

  float Real(const char* key) const { return RealOf(Need(key), key); }
  std::optional<float> OptReal(const char* key) const {
    if (IsNull(key)) return std::nullopt;
    return Real(key);
  }
  // Whole numbers are accepted too, so a value written as 1 reads like 1.0.
  float RealOf(JsonValue value, const std::string& key) const {
    if (value.is_number_float()) return value.Float();
    if (value.is_number_integer()) {
      // An integer converts to the nearest float, as its decimal would.
      return value.is_number_unsigned() ? static_cast<float>(value.Unsigned())
                                        : static_cast<float>(value.Signed());
    }
    Fail("\"" + key + "\" is not a number");
  }

  // A real within low..high (a NaN or an infinity never is).
  float RealIn(const char* key, float low, float high) const {
    const float value = Real(key);
    // The condition is written as a negation because each comparison with a NaN is false; testing
    // value < low || value > high would let a NaN through.
    if (!(value >= low && value <= high)) {
      Fail("\"" + std::string(key) + "\" is " + FloatText(value) + ", outside " + FloatText(low) +
           ".." + FloatText(high));
    }
    return value;
  }
  std::optional<float> OptRealIn(const char* key, float low, float high) const {
    if (IsNull(key)) return std::nullopt;
    return RealIn(key, low, high);
  }

  bool Bool(const char* key) const {
    JsonValue value = Need(key);
    if (!value.is_boolean()) Fail(std::string("\"") + key + "\" is not true or false");
    return value.Bool();
  }

  // A text from the data: its bytes are in "<key>_raw" as hexadecimal
  // when they were not valid UTF-8.
  std::string Text(const char* key) const {
    // The plain key must be there and be a text even when the raw form is the one used.
    JsonValue value = Need(key);
    if (!value.is_string()) Fail(std::string("\"") + key + "\" is not a text");
    std::string raw = std::string(key) + "_raw";
    JsonValue bytes = object_;
    // With no raw form, or a null one, the plain text already holds the right bytes.
    if (!object_.Find(raw, &bytes) || bytes.is_null()) return std::string(value.Text());
    if (!bytes.is_string()) Fail("\"" + raw + "\" is not a text");
    return HexBytes(bytes.Text(), raw);
  }
  std::optional<std::string> OptText(const char* key) const {
    if (IsNull(key)) return std::nullopt;
    return Text(key);
  }
  // A program word (ASCII), no raw form.
  std::string Word(const char* key) const {
    JsonValue value = Need(key);
    if (!value.is_string()) Fail(std::string("\"") + key + "\" is not a text");
    return std::string(value.Text());
  }

  // Two digits make one byte, the high one first: "4a" gives 4 * 16 + 10 = 74. An empty text gives
  // no bytes.
  std::string HexBytes(std::string_view hex, const std::string& key) const {
    auto digit = [&](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      Fail("\"" + key + "\" is not hexadecimal");
    };
    // The loop reads hex[k + 1], so an odd length has to be refused before it starts.
    if (hex.size() % 2 != 0) Fail("\"" + key + "\" is not hexadecimal");
    std::string bytes;
    for (std::size_t k = 0; k < hex.size(); k += 2) {
      bytes.push_back(static_cast<char>(digit(hex[k]) * 16 + digit(hex[k + 1])));
    }
    return bytes;
  }

  JsonValue Array(const char* key) const {
    JsonValue value = Need(key);
    if (!value.is_array()) Fail(std::string("\"") + key + "\" is not a list");
    return value;
  }
  // Keeps the order of the list. An empty list is accepted here; a caller that needs at least one
  // code checks for it, as the CASE lines do.
  std::vector<int> Codes(const char* key) const {
    std::vector<int> codes;
    for (JsonValue code : Array(key)) {
      codes.push_back(static_cast<int>(IntOf(code, key, 0, kLargestCode)));
    }
    return codes;
  }

  // A part of this record; `number` > 0 counts it ("pass 2"). The part
  // points to this record, which must outlive it.
  Record Sub(JsonValue object, const char* what, std::size_t number = 0) const {
    Record part(object, path_, line_, what);
    part.parent_ = this;
    part.number_ = number;
    if (!object.is_object()) {
      // Fail puts this record's own chain in front, so the part must name only itself: "pair
      // record: pass 2 is not an object". With the parent left in, "pair record" would appear
      // twice.
      part.parent_ = nullptr;
      Fail(part.What() + " is not an object");
    }
    return part;
  }

 private:
  JsonValue object_;
  const std::string& path_;
  std::int64_t line_;
  const char* what_;
  // Null for a record that is a whole line of the file.
  const Record* parent_ = nullptr;
  // 0 stands for a part that is not counted, and What() then adds no number.
  std::size_t number_ = 0;
};

// The seed of a resampled or reordered run, a decimal text; none in a run
// of the cases as they are, in list order.
std::optional<std::uint64_t> SeedOf(const Record& in, const char* key) {
  if (in.IsNull(key)) return std::nullopt;
  const std::string text = in.Word(key);
  std::uint64_t seed = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // from_chars stops at the first character that is no digit, so "12x" is caught by the comparison
  // of `end`, and a number beyond 64 bits by `error`.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    in.Fail(std::string("\"") + key + "\" is not a seed");
  }
  return seed;
}

// Format and version are checked before anything else, so a foreign file or another version is
// reported as such and not as a missing key further on.
RunRecord ReadRun(const Record& in) {
  RunRecord run;
  // IsNull goes first so that a file without "format" gets this message too, rather than the one
  // from Need.
  if (in.IsNull("format") || in.Word("format") != "merovant-results") {
    in.Fail("not a merovant results file (its \"format\" is not \"merovant-results\")");
  }
  JsonValue version = in.Need("version");
  if (!version.is_number_integer() || version.Signed() != kResultsVersion) {
    in.Fail("results format version " + version.Dump() + "; this program reads version " +
            std::to_string(kResultsVersion));
  }
  run.version = kResultsVersion;
  run.programVersion = in.Word("program_version");
  run.started = in.Word("started");
  run.dataDir = in.Text("data_dir");
  run.outDir = in.Text("out_dir");
  run.resampleSeed = SeedOf(in, "resample_seed");
  run.permuteOrderSeed = SeedOf(in, "permute_order_seed");
  // No answers when the run ended at its first question.
  if (!in.IsNull("answers")) {
    Record answers = in.Sub(in.Need("answers"), "answers");
    run.variableListPath = answers.OptText("variable_list");
    // These bounds also keep RoundedAnswer within int for the count and for the first variable
    // below.
    run.variableCount = answers.OptRealIn("variable_count", 0.0f, 32767.0f);
    // A sample size below one gives the chi-square tests no expected counts.
    run.sampleSize = answers.OptRealIn("sample_size", 1.0f, 2147483647.0f);
    run.firstVariable = answers.OptRealIn("first_variable", 1.0f, 32767.0f);
  }
  if (!in.IsNull("variables")) {
    // Set even when the list is empty: it tells a list that was read from one that never was.
    // ReadPair refuses pairs without it, and CheckEnd skips its completeness check.
    run.variablesRead = true;
    JsonValue list = in.Array("variables");
    std::size_t k = 0;
    for (JsonValue item : list) {
      Record entry = in.Sub(item, "variable", ++k);
      VariableRecord variable;
      variable.index = entry.SmallInt("index", 1, 32767);
      // RunRecord::Variable finds index k at entry k-1, so the third entry must say 3; a gap or a
      // repeated index would make it return the wrong variable.
      if (variable.index != static_cast<int>(k)) entry.Fail("\"index\" is out of order");
      variable.name = entry.Text("name");
      // The run refuses a list with other start columns and widths.
      variable.startColumn = entry.RealIn("start_column", 1.0f, 32767.0f);
      variable.width = entry.RealIn("width", 1.0f, 3.0f);
      // The range above still admits fractions such as 1.5, which are refused here.
      if (variable.width != 1.0f && variable.width != 2.0f && variable.width != 3.0f) {
        entry.Fail("\"width\" is " + FloatText(variable.width) + ", not 1, 2 or 3");
      }
      variable.specialCode = entry.Text("special_code");
      variable.topCode = entry.RealIn("top_code", -kLargestReal, kLargestReal);
      variable.remark = entry.Text("remark");
      run.variables.push_back(std::move(variable));
    }
    // The run reads as many entries as its answer M says.
    if (run.variableCount && RoundedAnswer(*run.variableCount) != static_cast<int>(list.size())) {
      in.Fail("\"variable_count\" is " + FloatText(*run.variableCount) + ", but \"variables\" holds " +
              std::to_string(list.size()));
    }
  }
  return run;
}

// The result is always rectangular or empty, so callers may judge the width by the first row
// alone.
std::vector<std::vector<std::int64_t>> ReadCounts(const Record& in, const char* key) {
  std::vector<std::vector<std::int64_t>> table;
  for (JsonValue row : in.Array(key)) {
    if (!row.is_array()) in.Fail(std::string("\"") + key + "\" is not a table");
    std::vector<std::int64_t> counts;
    for (JsonValue count : row) {
      counts.push_back(in.IntOf(count, key, 0, std::numeric_limits<std::int64_t>::max()));
    }
    if (!table.empty() && counts.size() != table.front().size()) {
      in.Fail(std::string("\"") + key + "\" rows differ in length");
    }
    table.push_back(std::move(counts));
  }
  return table;
}

CrossTableRecord ReadCrossTable(const Record& in) {
  CrossTableRecord table;
  table.rows = in.Codes("rows");
  table.columns = in.Codes("columns");
  table.counts = ReadCounts(in, "counts");
  // One count row per scaled code and one count per reference code. The test for an empty table
  // guards front(), so with no rows the columns are not compared.
  if (table.counts.size() != table.rows.size() ||
      (!table.counts.empty() && table.counts.front().size() != table.columns.size())) {
    in.Fail("\"counts\" does not match \"rows\" and \"columns\"");
  }
  return table;
}

// `pair` must already hold its i and j; the other pair fields are not used here.
PassRecord ReadPass(const Record& in, const PairRecord& pair) {
  PassRecord pass;
  pass.pass = in.SmallInt("pass", 1, 6);
  pass.scaled = in.SmallInt("scaled", 1, 32767);
  pass.over = in.SmallInt("over", 1, 32767);
  // Odd passes scale j over i, even ones i over j.
  const bool odd = pass.pass % 2 == 1;
  // For pair 3, 7, pass 1 must have 7 scaled over 3, and pass 2 must have 3 scaled over 7.
  if (pass.scaled != (odd ? pair.j : pair.i) || pass.over != (odd ? pair.i : pair.j)) {
    in.Fail("\"scaled\" and \"over\" do not fit the pair and the pass");
  }
  pass.scaledName = in.Text("scaled_name");
  pass.overName = in.Text("over_name");
  const std::string codesAre = in.Word("codes_are");
  if (codesAre != "codes" && codesAre != "scale values") {
    in.Fail("\"codes_are\" is neither \"codes\" nor \"scale values\"");
  }
  pass.codesAreScaleValues = codesAre == "scale values";
  const std::string outcome = in.Word("outcome");
  if (outcome != "passed" && outcome != "failed") in.Fail("\"outcome\" is neither passed nor failed");
  pass.passed = outcome == "passed";
  pass.reason = in.Word("reason");
  pass.reasonText = in.IsNull("reason_text") ? std::string() : in.Word("reason_text");
  pass.rejection = in.IsNull("rejection") ? std::string() : in.Word("rejection");
  pass.chiSquare = in.OptRealIn("chi_square", 0.0f, kLargestReal);
  // The bounds are those of the type: the item only has to be a whole number that fits.
  pass.chiSquarePrinted = in.OptInt("chi_square_printed", std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max());
  pass.df = in.OptInt("df", 0, std::numeric_limits<std::int64_t>::max());
  pass.threshold = in.OptRealIn("threshold", -kLargestReal, kLargestReal);
  // Codes run from 0 to 999, so a variable can have up to 1000 categories, one more than the
  // largest code.
  pass.categoriesBefore = in.OptInt("categories_before", 0, kLargestCode + 1);
  pass.categoriesAfter = in.OptInt("categories_after", 0, kLargestCode + 1);
  pass.referenceCategories = in.OptInt("reference_categories", 0, kLargestCode + 1);
  if (!in.IsNull("codes_before")) pass.codesBefore = in.Codes("codes_before");
  if (!in.IsNull("codes_after")) pass.codesAfter = in.Codes("codes_after");
  if (!in.IsNull("combinations")) {
    for (JsonValue entry : in.Array("combinations")) {
      Record combination = in.Sub(entry, "combination");
      pass.combinations.push_back(
          {static_cast<int>(combination.Int("kept", 0, kLargestCode)),
           static_cast<int>(combination.Int("merged", 0, kLargestCode))});
    }
  }
  if (!in.IsNull("ties")) pass.ties = in.Int("ties", 0, std::numeric_limits<std::int64_t>::max());
  if (!in.IsNull("chain_breaks")) {
    pass.chainBreaks = in.Int("chain_breaks", 0, std::numeric_limits<std::int64_t>::max());
  }
  if (!in.IsNull("scale")) {
    // The presence of the key decides, not the number of lines in it. "case_else" is read only
    // along with it, since it lists the codes the fragment leaves out.
    pass.hasFragment = true;
    for (JsonValue entry : in.Array("scale")) {
      Record line = in.Sub(entry, "CASE line");
      CaseLine caseLine;
      caseLine.position = line.SmallInt("position", 1, kLargestCode + 1);
      caseLine.codes = line.Codes("codes");
      if (caseLine.codes.empty()) line.Fail("\"codes\" is empty");
      caseLine.value = static_cast<int>(line.Int("value", 0, kLargestScaleValue));
      caseLine.logCum = line.OptRealIn("log_cum", -kLargestReal, kLargestReal);
      pass.scale.push_back(std::move(caseLine));
    }
    if (!in.IsNull("case_else")) {
      for (JsonValue entry : in.Array("case_else")) {
        Record code = in.Sub(entry, "CASE ELSE code");
        // The map value is read as a real and kept as a float, unlike the whole-number value of a
        // CASE line.
        pass.caseElse.push_back(
            {static_cast<int>(code.Int("code", 0, kLargestCode)),
             code.RealIn("map_value", 0.0f, static_cast<float>(kLargestScaleValue))});
      }
    }
  }
  pass.logTotal = in.OptRealIn("log_total", -kLargestReal, kLargestReal);
  if (!in.IsNull("table")) pass.table = ReadCrossTable(in.Sub(in.Need("table"), "table"));
  return pass;
}

// Holds the check record to its own rules; whether it agrees with the pair's decision is left to
// ReadPair.
CheckRecord ReadCheck(const Record& in) {
  CheckRecord check;
  // The value and its printed text are read independently, so either may be empty without the
  // other.
  auto coefficient = [&](const char* key, const char* textKey) {
    CoefficientRecord r;
    r.value = in.OptRealIn(key, -1.0f, 1.0f);
    if (!in.IsNull(textKey)) r.text = in.Word(textKey);
    return r;
  };
  check.r12 = coefficient("r12", "r12_text");
  check.r34 = coefficient("r34", "r34_text");
  check.r56 = coefficient("r56", "r56_text");
  check.defined = in.Bool("defined");
  check.retained = in.Bool("retained");
  check.line = in.OptText("line");
  // A coefficient may be undefined in a check that failed, but not in one that retained the pair.
  // Only the values are demanded, not their texts.
  if (check.retained && !(check.r12.value && check.r34.value && check.r56.value)) {
    in.Fail("a retained pair without its three coefficients");
  }
  check.scatter = ReadCounts(in, "scatter");
  // The second scales take the values 0, 1 and 2.
  if (check.scatter.size() != 3 || check.scatter.front().size() != 3) {
    in.Fail("\"scatter\" is not a table of 3 by 3");
  }
  return check;
}

// Reads one pair and checks that its passes, check and decision agree with one another and with
// the run record. Its place among the other pairs is checked afterwards by PairOrder::Take.
PairRecord ReadPair(const Record& in, const RunRecord& run) {
  PairRecord pair;
  const auto count = static_cast<std::int64_t>(run.variables.size());
  // Without a list `count` is 0 and any index would be out of range; this gives the real cause
  // instead.
  if (!run.variablesRead) in.Fail("a pair, but the run record has no variable list");
  pair.i = in.SmallInt("i", 1, count);
  pair.j = in.SmallInt("j", 1, count);
  if (pair.i >= pair.j) in.Fail("\"i\" is not below \"j\"");
  pair.nameI = in.Text("name_i");
  pair.nameJ = in.Text("name_j");
  // Variable() returns null for an index outside the list. The range checks on i and j above must
  // therefore stay ahead of these dereferences.
  if (pair.nameI != run.Variable(pair.i)->name || pair.nameJ != run.Variable(pair.j)->name) {
    in.Fail("the names do not match the run's variable list");
  }
  pair.listing = in.Word("listing");
  pair.listingKept = in.Bool("listing_kept");
  JsonValue passes = in.Array("passes");
  if (passes.empty() || passes.size() > 6) in.Fail("\"passes\" holds no passes or more than six");
  std::size_t k = 0;
  for (JsonValue item : passes) {
    // Named by its place in the list, since its own "pass" number has not been checked yet.
    Record passIn = in.Sub(item, "pass", k + 1);
    PassRecord pass = ReadPass(passIn, pair);
    if (pass.pass != static_cast<int>(k + 1)) passIn.Fail("passes out of order");
    // Only the last pass listed may have failed, so a pair with n passes is known to have passed
    // the first n-1.
    if (k + 1 < passes.size() && !pass.passed) passIn.Fail("a failed pass is followed by another");
    pair.passes.push_back(std::move(pass));
    ++k;
  }
  pair.deepestPass = in.SmallInt("deepest_pass", 1, 6);
  if (pair.deepestPass != static_cast<int>(passes.size())) {
    in.Fail("\"deepest_pass\" is not the last pass listed");
  }
  const std::string decision = in.Word("decision");
  if (decision != "retained" && decision != "dropped") {
    in.Fail("\"decision\" is neither retained nor dropped");
  }
  pair.retained = decision == "retained";
  pair.reason = in.Word("reason");
  if (!in.IsNull("check")) {
    pair.check = ReadCheck(in.Sub(in.Need("check"), "check"));
    // Looking at the last pass is enough, because the loop above made sure that the five before it
    // passed.
    if (pair.passes.size() != 6 || !pair.passes.back().passed) {
      in.Fail("a correlation check without six passed passes");
    }
  }
  if (pair.retained) {
    // Decision and check must agree both ways: a retained pair needs a check that retained it, and
    // the branch below refuses a dropped pair whose check did.
    if (!pair.check || !pair.check->retained) in.Fail("retained without a passed correlation check");
    for (const PassRecord& pass : pair.passes) {
      if (!pass.hasFragment) in.Fail("a retained pair's pass " + std::to_string(pass.pass) +
                                     " has no recode fragment");
    }
  } else if (pair.check && pair.check->retained) {
    in.Fail("dropped, but its correlation check retained it");
  }
  return pair;
}

// The key also serves as the part's name in messages. The pass stays 0 when it is not asked for or
// is null.
std::optional<PairPlace> ReadPlace(const Record& in, const char* key, bool withPass) {
  if (in.IsNull(key)) return std::nullopt;
  Record place = in.Sub(in.Need(key), key);
  PairPlace at;
  at.i = place.SmallInt("i", 1, 32767);
  at.j = place.SmallInt("j", 1, 32767);
  if (withPass && !place.IsNull("pass")) at.pass = place.SmallInt("pass", 0, 6);
  return at;
}

EndRecord ReadEnd(const Record& in) {
  EndRecord end;
  end.ended = in.Word("ended");
  // Built once, at the first end record read, and shared by later calls.
  static const std::map<std::string, EndKind> kinds = {
      {"completed", EndKind::kCompleted}, {"key", EndKind::kKey},
      {"error", EndKind::kError},         {"signal", EndKind::kSignal},
      {"end_of_input", EndKind::kEndOfInput}};
  auto kind = kinds.find(end.ended);
  if (kind == kinds.end()) in.Fail("\"ended\" is not a known way to end: " + end.ended);
  end.kind = kind->second;
  end.exitCode = in.OptInt("exit_code", 0, 255);
  end.beforePair = ReadPlace(in, "before_pair", false);
  end.duringPair = ReadPlace(in, "during_pair", true);
  end.error = in.OptInt("error", 0, 255);
  end.report = in.OptText("report");
  end.signal = in.OptInt("signal", 0, 255);
  if (!in.IsNull("signal_name")) end.signalName = in.Word("signal_name");
  end.pairsExamined = in.Int("pairs_examined", 0, std::numeric_limits<std::int64_t>::max());
  // Uses the count just read as its upper bound, so "pairs_examined" has to be read first.
  end.pairsRetained = in.Int("pairs_retained", 0, end.pairsExamined);
  if (!in.IsNull("collated")) {
    JsonValue lines = in.Array("collated");
    std::optional<JsonValue> raws = in.Find("collated_raw");
    // A null list counts as no list, and each line is then taken from "collated" as it stands.
    if (raws && raws->is_null()) raws.reset();
    if (raws && (!raws->is_array() || raws->size() != lines.size())) {
      in.Fail("\"collated_raw\" does not match \"collated\"");
    }
    // The raw entries walk beside the lines (the two lists are as long).
    std::optional<JsonValue::Iterator> raw;
    if (raws) raw = raws->begin();
    for (JsonValue text : lines) {
      if (!text.is_string()) in.Fail("\"collated\" holds a line that is not a text");
      // A null entry means that the line's plain text is already exact, so only the other entries
      // are decoded.
      if (raw && !(**raw).is_null()) {
        if (!(**raw).is_string()) in.Fail("\"collated_raw\" holds an entry that is not a text");
        end.collated.push_back(in.HexBytes((**raw).Text(), "collated_raw"));
      } else {
        end.collated.push_back(std::string(text.Text()));
      }
      // Steps on for null entries too; otherwise later raw forms would land on the wrong lines.
      if (raw) ++*raw;
    }
  }
  return end;
}

// Where the run's pair loop is: i from the first variable, j from i + 1,
// both up to the last variable of the list. A reordered run examines the
// same pairs in an order drawn from its seed: there each must come once.
class PairOrder {
 public:
  // `first` and `last` are inclusive list indices. `next_` starts at the pair first, first + 1 and
  // is only moved on in a run that is not drawn.
  PairOrder(int first, int last, bool drawn)
      : first_(first), last_(last), drawn_(drawn), next_{first, first + 1, 0} {
    // With fewer than two variables there is no pair to mark, and a negative difference would turn
    // into a huge size. The table is a full square, of which only the cells with i < j are used.
    if (drawn_ && first_ < last_) {
      const auto count = static_cast<std::size_t>(last_ - first_ + 1);
      seen_.assign(count * count, false);
    }
  }
  bool drawn() const { return drawn_; }
  // In the loop's order: no pair is left.
  bool Done() const { return next_.i >= last_; }
  const PairPlace& next() const { return next_; }
  std::string NextText() const { return std::to_string(next_.i) + ", " + std::to_string(next_.j); }
  std::int64_t Total() const {
    const std::int64_t n = last_ - first_ + 1;
    // Four variables give 4 * 3 / 2 = 6 pairs. An empty list, or a first variable beyond its end,
    // gives 0.
    return n < 2 ? 0 : n * (n - 1) / 2;
  }

  // Throws (through `in`) unless `pair` is the pair the run examines next.
  void Take(const Record& in, const PairRecord& pair) {
    const std::string place = "pair " + std::to_string(pair.i) + ", " + std::to_string(pair.j);
    if (drawn_) {
      // ReadPair has ensured i < j, so these two tests bound both indices and keep `at` inside
      // `seen_`.
      if (pair.i < first_ || pair.j > last_) {
        in.Fail(place + " is not a pair of the run (its first variable is " +
                std::to_string(first_) + ")");
      }
      // Row by i, column by j, both counted from the first variable. With variables 2 to 5, pair
      // 3, 5 is at 1 * 4 + 3 = 7.
      const auto at = static_cast<std::size_t>(pair.i - first_) *
                          static_cast<std::size_t>(last_ - first_ + 1) +
                      static_cast<std::size_t>(pair.j - first_);
      if (seen_[at]) in.Fail(place + " again");
      seen_[at] = true;
      return;
    }
    if (Done()) in.Fail(place + " comes after the run's last pair");
    if (pair.i != next_.i || pair.j != next_.j) {
      // Compares i first and then j. A pair below the expected one has had its turn already, while
      // one above it means that records were skipped.
      if (std::pair(pair.i, pair.j) < std::pair(next_.i, next_.j)) {
        in.Fail(place + " again or out of order: the run examines pair " + NextText() + " next");
      }
      in.Fail(place + ": pairs are missing before it, the run examines pair " + NextText() +
              " next");
    }
    // When j runs past the end, i moves on and j restarts just after it: up to variable 5, pair 2,
    // 5 is followed by 3, 4.
    if (++next_.j > last_) {
      ++next_.i;
      next_.j = next_.i + 1;
    }
  }

 private:
  int first_;
  int last_;
  bool drawn_;
  // Not meaningful in a drawn order, where CheckEnd does not consult it.
  PairPlace next_;
  std::vector<bool> seen_;  // drawn order: by (i, j) from the first variable
};

void CheckEnd(const Record& in, const EndRecord& end, const Results& results,
              const PairOrder& order) {
  // Counts `outcomes` and not `pairs`, since `pairs` may hold only the retained ones.
  const auto count = static_cast<std::int64_t>(results.outcomes.size());
  if (end.pairsExamined != count) {
    in.Fail("\"pairs_examined\" is " + std::to_string(end.pairsExamined) + ", but the file holds " +
            std::to_string(count) + " pair records");
  }
  if (end.pairsRetained != results.retainedCount) {
    in.Fail("\"pairs_retained\" is " + std::to_string(end.pairsRetained) + ", but the file holds " +
            std::to_string(results.retainedCount) + " retained pairs");
  }
  // A run that ended in another way may stop after any pair, so only a completed one must have
  // them all.
  if (end.kind == EndKind::kCompleted && results.run.variablesRead) {
    // Take has refused repeated pairs and pairs outside the run, so an equal count means that each
    // pair is there.
    if (order.drawn() && count != order.Total()) {
      in.Fail("the run completed, but the file holds " + std::to_string(count) + " of its " +
              std::to_string(order.Total()) + " pairs");
    }
    if (!order.drawn() && !order.Done()) {
      in.Fail("the run completed, but its pair records end before pair " + order.NextText());
    }
  }
  // The pair a run stopped before or in has no record: it is the next one.
  if (order.drawn()) return;
  for (const auto& [key, place] : {std::pair("before_pair", &end.beforePair),
                                   std::pair("during_pair", &end.duringPair)}) {
    // `place` points to an optional: one star reaches the optional, two the PairPlace in it.
    if (!*place) continue;
    const PairPlace& at = **place;
    if (order.Done() || at.i != order.next().i || at.j != order.next().j) {
      in.Fail("\"" + std::string(key) + "\" is pair " + std::to_string(at.i) + ", " +
              std::to_string(at.j) + ", but " +
              (order.Done() ? std::string("the file holds every pair of the run")
                            : "the next pair of the run is " + order.NextText()));
    }
  }
}

}  // namespace

// Reads to the end of `lines` and throws at the first bad record, so a Results that comes back has
// passed all the checks. `notes` and `progress` may be null.
Results ReadResultsLines(InputLines& lines, const std::string& path,
                         std::vector<std::string>* notes, const ResultsHandlers& handlers,
                         text::ProgressLine* progress) {
  Results results;
  results.path = path;
  bool haveRun = false;
  // Empty until the run record has come, because the range of pairs is taken from it.
  std::optional<PairOrder> order;
  std::int64_t line = 0;
  std::string text;
  bool cut = false;
  // Used again for each line; the readers copy what they keep into plain records.
  JsonTree tree;
  for (;;) {
    if (progress != nullptr) {
      const double fraction = lines.Fraction();
      // A negative fraction shows no progress.
      if (fraction >= 0.0) progress->ShowFraction("reading", fraction);
    }
    if (!lines.Next(&text, &cut)) break;
    ++line;
    // Refused before parsing, so a cut line is reported as truncation and not as damage.
    if (cut) throw ReportError(path, line, "the last record is cut short (the file is truncated)");
    if (results.end) throw ReportError(path, line, "a record after the end record");
    if (!tree.Parse(text)) {
      // Before the run record, a bad line suggests the wrong file; after it, a damaged one. The
      // check for "record" below makes the same distinction.
      throw ReportError(path, line, haveRun ? "not a JSON record (the file is damaged)"
                                            : "not a merovant results file (no JSON record)");
    }
    const JsonValue object = tree.Root();
    if (!object.is_object()) throw ReportError(path, line, "not a JSON object");
    JsonValue kind = object;
    if (!object.Find("record", &kind) || !kind.is_string()) {
      throw ReportError(path, line,
                        haveRun ? "a record without \"record\""
                                : "not a merovant results file (no \"record\" key)");
    }
    const std::string what(kind.Text());
    if (!haveRun) {
      if (what != "run") {
        throw ReportError(path, line, "not a merovant results file (it does not begin with a run record)");
      }
      results.run = ReadRun(Record(object, path, line, "run record"));
      haveRun = true;
      // Without an answer the loop is taken to start at variable 1. Without a variable list the
      // last index is 0, so the order is done from the start.
      order.emplace(results.run.firstVariable ? RoundedAnswer(*results.run.firstVariable) : 1,
                    static_cast<int>(results.run.variables.size()),
                    results.run.permuteOrderSeed.has_value());
      // Called once, before any pair, when `results` holds only the path and the run.
      if (handlers.run) handlers.run(results);
    } else if (what == "pair") {
      Record in(object, path, line, "pair record");
      PairRecord pair = ReadPair(in, results.run);
      order->Take(in, pair);
      // Must come before AddPair, which takes the pair over by move. The handler therefore sees
      // the whole pair even if it is not kept, and `results` does not include it yet.
      if (handlers.pair) handlers.pair(results, pair);
      results.AddPair(std::move(pair), handlers.keepAllPairs);
    } else if (what == "end") {
      Record in(object, path, line, "end record");
      EndRecord end = ReadEnd(in);
      // Compared before it is stored, so an end record that contradicts the pairs never gets into
      // the results.
      CheckEnd(in, end, results, *order);
      results.end = std::move(end);
    } else if (what == "run") {
      throw ReportError(path, line, "a second run record");
    } else {
      throw ReportError(path, line, "an unknown record \"" + what + "\"");
    }
  }
  // No line at all was read, so there is no line number to report and 0 is passed.
  if (line == 0) throw ReportError(path, 0, "is empty, not a merovant results file");
  // A missing end record is no error: the pairs read so far are returned and the caller gets a
  // note. Only a line that is itself cut short makes the file unreadable.
  if (!results.end && notes != nullptr) {
    notes->push_back(path + ": no end record: the run was cut off; the " +
                     std::to_string(results.outcomes.size()) + " pairs it finished are reported");
  }
  return results;
}

// For results already in memory: `path` only names them in messages and in Results, and nothing is
// opened.
Results ParseResults(std::string_view bytes, const std::string& path,
                     std::vector<std::string>* notes, text::ProgressLine* progress) {
  TextLines lines(bytes);
  return ReadResultsLines(lines, path, notes, {}, progress);
}

Results ReadResults(const std::string& path, std::vector<std::string>* notes,
                    const ResultsHandlers& handlers, text::Platform& platform,
                    text::ProgressLine* progress) {
  // The limit is kept in bytes; shifting right by 20 turns it into MiB for the message.
  FileLines lines(path, platform, kLongestRecord,
                  "a record longer than " + std::to_string(kLongestRecord >> 20) +
                      " MiB: not a merovant results file");
  return ReadResultsLines(lines, path, notes, handlers, progress);
}

}  // namespace report
