/*
 * Writes small survey files in six formats through ReadStat, runs the import command inside the
 * test process and reads back what it left on disk. WriteFixture first declares the variables to a
 * ReadStat writer, then sends the rows cell by cell, with WriteBytes as the sink and Check turning
 * error codes into exceptions. The readers take file contents as strings, so a test can pass the
 * result of ReadFile on to CrLfLines, ReadListRecords or CodebookRows, which filters what ParseCsv
 * returns.
 */
#include "import/test_support.h"

#include <csv.h>
#include <gtest/gtest.h>
#include <readstat.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "import/importer.h"
#include "import/options.h"
#include "text/text_file.h"

namespace survey_import::testing {

namespace fs = std::filesystem;

namespace {

// ReadStat hands its output to this callback; `context` is the FILE that WriteFixture gives to the
// begin call of the format. A short write returns -1, which ReadStat reports as an error and Check
// then throws.
ssize_t WriteBytes(const void* data, std::size_t length, void* context) {
  auto* file = static_cast<std::FILE*>(context);
  return std::fwrite(data, 1, length, file) == length ? static_cast<ssize_t>(length) : -1;
}

void Check(readstat_error_t error, const std::string& what) {
  if (error != READSTAT_OK) {
    throw std::runtime_error("writing the fixture: " + what + ": " +
                             readstat_error_message(error));
  }
}

// Lets unique_ptr free the writer on each way out of WriteFixture, including the exceptions thrown
// by Check.
struct WriterDeleter {
  void operator()(readstat_writer_t* writer) const { readstat_writer_free(writer); }
};

}  // namespace

void WriteFixture(const std::string& path, FixtureFormat format,
                  const std::vector<FixtureVariable>& variables, int stataVersion) {
  std::unique_ptr<readstat_writer_t, WriterDeleter> writer(readstat_writer_init());
  readstat_set_data_writer(writer.get(), WriteBytes);
  const bool stata = format == FixtureFormat::kDta;
  // Pointers into the writer, kept in the order of `variables`: the row loop relies on handles[k]
  // belonging to variables[k]. They are valid as long as the writer lives.
  std::vector<readstat_variable_t*> handles;
  for (const FixtureVariable& variable : variables) {
    readstat_label_set_t* labels = nullptr;
    // At most 22 bytes long: the prefix and up to 20 bytes of the name, in the case the test gave
    // it.
    std::string setName = "l_" + variable.name.substr(0, 20);
    if (!variable.numberLabels.empty() || !variable.tagLabels.empty()) {
      // Stata keys its value labels by integers, so number labels for .dta lose any fraction in
      // the cast (2.7 becomes 2). The other formats take the value as a double.
      labels = readstat_add_label_set(writer.get(),
                                      stata ? READSTAT_TYPE_INT32 : READSTAT_TYPE_DOUBLE,
                                      setName.c_str());
      for (const auto& [value, label] : variable.numberLabels) {
        if (stata) {
          readstat_label_int32_value(labels, static_cast<std::int32_t>(value), label.c_str());
        } else {
          readstat_label_double_value(labels, value, label.c_str());
        }
      }
      // Tag labels join the same set as the number labels, since a variable can refer to one set.
      // Text labels are used just when both of those lists are empty.
      for (const auto& [tag, label] : variable.tagLabels) {
        readstat_label_tagged_value(labels, tag, label.c_str());
      }
    } else if (!variable.textLabels.empty()) {
      labels = readstat_add_label_set(writer.get(), READSTAT_TYPE_STRING, setName.c_str());
      for (const auto& [value, label] : variable.textLabels) {
        readstat_label_string_value(labels, value.c_str(), label.c_str());
      }
    }
    // The storage width of a text variable is its longest cell in bytes, and at least 1 so that a
    // column of empty strings still has a width. Cells "ab", "" and "abcd" give 4. Number
    // variables pass 0 instead.
    std::size_t width = 1;
    for (const Cell& cell : variable.cells) width = std::max(width, cell.text.size());
    // Portable files take upper-case names only.
    std::string name = variable.name;
    if (format == FixtureFormat::kPor || format == FixtureFormat::kXpt) {
      // The cast to unsigned char matters: toupper is undefined for the negative values a plain
      // char may hold.
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    readstat_variable_t* handle = readstat_add_variable(
        writer.get(), name.c_str(),
        variable.text ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, variable.text ? width : 0);
    if (!variable.label.empty()) readstat_variable_set_label(handle, variable.label.c_str());
    if (labels != nullptr) readstat_variable_set_label_set(handle, labels);
    if (!variable.format.empty()) readstat_variable_set_format(handle, variable.format.c_str());
    if (variable.weight) {
      Check(readstat_writer_set_fweight_variable(writer.get(), handle), "weight");
    }
    for (double value : variable.missingValues) {
      Check(readstat_variable_add_missing_double_value(handle, value), "missing value");
    }
    for (const auto& [low, high] : variable.missingRanges) {
      Check(readstat_variable_add_missing_double_range(handle, low, high), "missing range");
    }
    handles.push_back(handle);
  }
  // The first variable sets the row count. A variable with fewer cells makes at(row) throw in the
  // row loop, while surplus cells are ignored.
  std::size_t rows = variables.empty() ? 0 : variables.front().cells.size();

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot create " + path);
  // `file` is a plain pointer, so a failure while writing must close it here before the exception
  // travels on.
  try {
    switch (format) {
      case FixtureFormat::kZsav:
        // A .zsav file is a .sav file with binary compression. The compression has to be chosen
        // before writing begins, and the begin call is then the same for both.
        Check(readstat_writer_set_compression(writer.get(), READSTAT_COMPRESS_BINARY),
              "compression");
        [[fallthrough]];
      case FixtureFormat::kSav:
        Check(readstat_begin_writing_sav(writer.get(), file, static_cast<long>(rows)), "begin");
        break;
      case FixtureFormat::kPor:
        Check(readstat_begin_writing_por(writer.get(), file, static_cast<long>(rows)), "begin");
        break;
      case FixtureFormat::kDta:
        // The version shapes the header, which the begin call writes, so it must be set first.
        Check(readstat_writer_set_file_format_version(writer.get(), static_cast<std::uint8_t>(stataVersion)),
              "version");
        Check(readstat_begin_writing_dta(writer.get(), file, static_cast<long>(rows)), "begin");
        break;
      case FixtureFormat::kSas7bdat:
        Check(readstat_begin_writing_sas7bdat(writer.get(), file, static_cast<long>(rows)),
              "begin");
        break;
      case FixtureFormat::kXpt:
        Check(readstat_begin_writing_xport(writer.get(), file, static_cast<long>(rows)), "begin");
        break;
    }
    for (std::size_t row = 0; row < rows; ++row) {
      // Between begin and end of a row each variable gets exactly one insert call, a missing cell
      // included.
      Check(readstat_begin_row(writer.get()), "row");
      for (std::size_t k = 0; k < variables.size(); ++k) {
        const Cell& cell = variables[k].cells.at(row);
        switch (cell.kind) {
          case Cell::kNumber:
            Check(readstat_insert_double_value(writer.get(), handles[k], cell.number), "value");
            break;
          case Cell::kText:
            Check(readstat_insert_string_value(writer.get(), handles[k], cell.text.c_str()),
                  "string");
            break;
          case Cell::kMissing:
            Check(readstat_insert_missing_value(writer.get(), handles[k]), "missing");
            break;
          case Cell::kTagged:
            Check(readstat_insert_tagged_missing_value(writer.get(), handles[k], cell.tag),
                  "tagged");
            break;
        }
      }
      Check(readstat_end_row(writer.get()), "end row");
    }
    // Completes the file through WriteBytes, so it must come before the close.
    Check(readstat_end_writing(writer.get()), "end");
  } catch (...) {
    std::fclose(file);
    throw;
  }
  // Closing flushes what stdio still buffers; a full disk may show up only here.
  if (std::fclose(file) != 0) throw std::runtime_error("cannot close " + path);
}

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so it gets a writable, NUL-terminated copy of the pattern
  // and the final name is read from that copy.
  std::string pattern = (fs::temp_directory_path() / "import-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // Streaming an empty file sets the fail bit of `bytes`, but str() still returns the empty
  // string, so empty files need no special case.
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // A failed open leaves the stream in a failed state too, so this one check covers opening and
  // inserting.
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) { return fs::exists(path); }

RunResult RunImportCommand(const std::vector<std::string>& args, text::Platform* platform) {
  CommandLine command = ParseCommandLine(args);
  RunResult result;
  // An action other than kRun never reaches RunImport: the caller gets exit code 2 and the
  // parser's message as the error text.
  if (command.action != CommandAction::kRun) {
    result.exitCode = 2;
    result.err = command.problem;
    return result;
  }
  std::ostringstream err;
  result.exitCode = platform != nullptr ? RunImport(command.options, err, *platform)
                                        : RunImport(command.options, err);
  result.err = err.str();
  return result;
}

// "a\r\nb\r\n" gives "a" and "b": the first end is found at 1, and the next line starts at 3.
// Empty text gives no lines, a single CR LF one empty line.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // The remainder is still returned as a last line, so the caller's own comparison can show it
      // beside this failure.
      ADD_FAILURE() << "text does not end in CR LF: ..." << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    std::string line = text.substr(start, end - start);
    // A lone CR counts as stray as well: "x\r\r\n" is cut at its second CR and leaves "x\r" as the
    // line.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in " << line;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

std::vector<std::array<std::string, 6>> ReadListRecords(const std::string& text) {
  // The items in the order and kinds merovant's list loader reads them.
  text::InputTextFile file(text, "d:VARS.TXT", "VARS.TXT");
  std::vector<std::array<std::string, 6>> records;
  while (!file.AtEnd()) {
    std::array<std::string, 6> record;
    // Each call consumes the next item of the text, so these six statements must keep the order of
    // the record.
    record[0] = file.ReadTextItem();
    record[1] = std::to_string(file.ReadNumberItem());
    record[2] = std::to_string(file.ReadNumberItem());
    record[3] = file.ReadTextItem();
    record[4] = std::to_string(file.ReadNumberItem());
    record[5] = file.ReadTextItem();
    records.push_back(record);
  }
  return records;
}

namespace {

// Parser state shared by the two callbacks: OnField appends to `row`, and OnRow moves the finished
// row into `rows`.
struct CsvRows {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
};

void OnField(void* data, std::size_t size, void* context) {
  // The field is not treated as a C string; its length comes from `size`.
  static_cast<CsvRows*>(context)->row.emplace_back(static_cast<const char*>(data), size);
}

void OnRow(int, void* context) {
  auto* rows = static_cast<CsvRows*>(context);
  rows->rows.push_back(std::move(rows->row));
  // A moved-from vector has an unspecified content, so it is cleared before the next row's fields
  // arrive.
  rows->row.clear();
}

}  // namespace

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  csv_parser parser{};
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  CsvRows rows;
  // In strict mode csv_parse stops at a misplaced quote and returns fewer bytes than it was given,
  // which the next line reports.
  std::size_t used = csv_parse(&parser, text.data(), text.size(), OnField, OnRow, &rows);
  EXPECT_EQ(used, text.size()) << csv_strerror(csv_error(&parser));
  // Delivers a last row that has no line end; without this call it would be missing from the
  // result.
  csv_fini(&parser, OnField, OnRow, &rows);
  csv_free(&parser);
  return rows.rows;
}

std::vector<std::vector<std::string>> CodebookRows(const std::string& codebookText,
                                                   const std::string& originalName) {
  std::vector<std::vector<std::string>> result;
  for (const auto& row : ParseCsv(codebookText)) {
    // Column 1 is compared exactly, case included, and shorter rows are skipped. Matches keep the
    // order of the file.
    if (row.size() > 1 && row[1] == originalName) result.push_back(row);
  }
  return result;
}

}  // namespace survey_import::testing
