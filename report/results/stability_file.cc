/*
 * Turns the bytes of a CSV file into a table of pairs and checks that the table belongs to a given
 * run. libcsv splits the bytes into rows of strings, the header row gives each column's position,
 * and a small accessor converts and range-checks the fields of one row at a time. The parse loop
 * then compares each row with the one before it. A breach throws ReportError, so a caller gets the
 * whole table or none. The check against the run's variables is a separate call that parsing does
 * not make.
 */
#include "report/results/stability_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include <csv.h>

#include "report/results/input_file.h"
#include "report/report_error.h"
#include "report/results/results_model.h"

namespace report {

namespace {

using Row = std::vector<std::string>;

// What the libcsv callbacks share through their `void*` argument: `current` gathers fields until
// the row ends, then moves into `rows`.
struct Rows {
  std::vector<Row> rows;
  Row current;
  // The field is copied, because the parser reuses its buffer for the next one.
  static void OnField(void* field, std::size_t size, void* data) {
    static_cast<Rows*>(data)->current.emplace_back(static_cast<const char*>(field), size);
  }
  static void OnRow(int, void* data) {
    auto* self = static_cast<Rows*>(data);
    self->rows.push_back(std::move(self->current));
    self->current.clear();
  }
};

std::vector<Row> CsvRows(std::string_view bytes, const std::string& path) {
  csv_parser parser;
  // With the strict flags a stray quote, or a quoted field still open at the end, is an error
  // instead of being read leniently.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    throw ReportError(path, 0, "out of memory");
  }
  Rows rows;
  // csv_parse returns the number of bytes it took; fewer than given means it stopped at an error.
  bool failed = csv_parse(&parser, bytes.data(), bytes.size(), Rows::OnField, Rows::OnRow,
                          &rows) != bytes.size();
  // Delivers the last row when the file does not end in a newline, so it has to follow csv_parse;
  // after a failure it is skipped.
  if (!failed && csv_fini(&parser, Rows::OnField, Rows::OnRow, &rows) != 0) failed = true;
  // The error is read out before csv_free releases the parser.
  std::string reason = failed ? csv_strerror(csv_error(&parser)) : "";
  csv_free(&parser);
  if (failed) throw ReportError(path, 0, "not a readable CSV file: " + reason);
  // Without the move a member of a local would be copied, not moved.
  return std::move(rows.rows);
}

// The fields of a row by the header's column names.
class Fields {
 public:
  // Keeps references, so the columns, the row and the path must outlive it. `number` counts rows
  // after the header, from 1.
  Fields(const std::map<std::string, std::size_t>& columns, const Row& row,
         const std::string& path, std::int64_t number)
      : columns_(columns), row_(row), path_(path), number_(number) {}

  const std::string& Text(const std::string& column) const {
    // at() throws std::out_of_range for an unknown name, so a column asked for here must be listed
    // in kNeeded.
    const std::size_t at = columns_.at(column);
    if (at >= row_.size()) Fail("has no field " + column);
    return row_[at];
  }
  int Whole(const std::string& column, int low, int high) const {
    const std::string& text = Text(column);
    int value = 0;
    // from_chars stops at the first character that does not fit, so the test of `end` refuses
    // "12x" and "3.0"; a number too large for int sets `error`.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
      Fail(column + " is '" + text + "', not a whole number from " + std::to_string(low) +
           " to " + std::to_string(high));
    }
    return value;
  }
  // A number from 0 to 1; none for an empty field when `empty` allows it.
  std::optional<double> Unit(const std::string& column, bool empty) const {
    const std::string& text = Text(column);
    if (text.empty() && empty) return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written as a negated range so that "nan", which from_chars accepts, is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value >= 0.0 && value <= 1.0)) {
      Fail(column + " is '" + text + "', not a number from 0 to 1");
    }
    return value;
  }
  [[noreturn]] void Fail(const std::string& why) const {
    throw ReportError(path_, 0, "row " + std::to_string(number_) + ": " + why);
  }

 private:
  const std::map<std::string, std::size_t>& columns_;
  const Row& row_;
  const std::string& path_;
  std::int64_t number_;
};

const char* const kNeeded[] = {"i",         "j",        "name_i",        "name_j",
                               "base_retained", "replicates", "retained", "retained_share",
                               "retained_low", "retained_high", "r34_abs_median",
                               "r34_abs_low", "r34_abs_high"};

}  // namespace

StabilityTable ParseStabilityFile(std::string_view bytes, const std::string& path) {
  std::vector<Row> rows = CsvRows(bytes, path);
  if (rows.empty()) throw ReportError(path, 0, "empty; not a stability.csv of merovant-stability");
  std::map<std::string, std::size_t> columns;
  // emplace keeps the first position when the header repeats a name.
  for (std::size_t k = 0; k < rows[0].size(); ++k) columns.emplace(rows[0][k], k);
  for (const char* name : kNeeded) {
    if (!columns.count(name)) {
      throw ReportError(path, 0,
                        std::string("not a stability.csv of merovant-stability: no column ") + name);
    }
  }
  StabilityTable table;
  table.path = path;
  // Starts after the header, so `k` is also the row number in messages.
  for (std::size_t k = 1; k < rows.size(); ++k) {
    Fields f(columns, rows[k], path, static_cast<std::int64_t>(k));
    StabilityRow row;
    row.i = f.Whole("i", 1, 32767);
    row.j = f.Whole("j", 1, 32767);
    if (row.j <= row.i) f.Fail("j is not above i");
    row.nameI = f.Text("name_i");
    row.nameJ = f.Text("name_j");
    const std::string& base = f.Text("base_retained");
    if (base == "1" || base == "0") {
      row.baseRetained = base == "1";
    } else if (!base.empty()) {
      f.Fail("base_retained is '" + base + "', not 1, 0 or empty");
    }
    row.replicates = f.Whole("replicates", 1, 9999);
    // Needs `replicates` read first, as it is the upper limit.
    row.retained = f.Whole("retained", 0, row.replicates);
    // The dereference always finds a value: with `false`, Unit throws on an empty field.
    row.share = *f.Unit("retained_share", false);
    row.low = *f.Unit("retained_low", false);
    row.high = *f.Unit("retained_high", false);
    if (!(row.low <= row.share && row.share <= row.high)) {
      f.Fail("retained_share lies outside its interval");
    }
    row.r34Median = f.Unit("r34_abs_median", true);
    row.r34Low = f.Unit("r34_abs_low", true);
    row.r34High = f.Unit("r34_abs_high", true);
    // The median and its two limits must be all given or all empty.
    if (row.r34Median.has_value() != row.r34Low.has_value() ||
        row.r34Median.has_value() != row.r34High.has_value()) {
      f.Fail("the r34 columns are given in part");
    }
    if (k > 1 && row.replicates != table.replicates) {
      f.Fail("counts " + std::to_string(row.replicates) + " replicates, the rows before " +
             std::to_string(table.replicates));
    }
    if (k > 1) {
      const StabilityRow& before = table.rows.back();
      // After 1, 3 a row 2, 3 is accepted, while 1, 2 or a second 1, 3 is refused.
      if (before.i > row.i || (before.i == row.i && before.j >= row.j)) {
        f.Fail("out of order (the rows go by i, then j, each pair once)");
      }
    }
    table.replicates = row.replicates;
    table.rows.push_back(std::move(row));
  }
  return table;
}

StabilityTable ReadStabilityFile(const std::string& path, text::Platform& platform) {
  return ParseStabilityFile(ReadInputFile(path, platform), path);
}

void CheckStabilityFits(const StabilityTable& table, const Results& results) {
  for (const StabilityRow& row : table.rows) {
    const VariableRecord* vi = results.run.Variable(row.i);
    const VariableRecord* vj = results.run.Variable(row.j);
    // The null tests come first, as the names can be compared only for records that were found. A
    // table without rows passes.
    if (vi == nullptr || vj == nullptr || vi->name != row.nameI || vj->name != row.nameJ) {
      throw ReportError(table.path, 0,
                        "pair (" + std::to_string(row.i) + ", " + std::to_string(row.j) + ") " +
                            row.nameI + " and " + row.nameJ +
                            " is not a pair of this run's variables: the file is from another "
                            "survey or variable list");
    }
  }
}

}  // namespace report
