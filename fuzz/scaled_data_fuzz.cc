// merovant-report --data on arbitrary files: the report's test run (one
// retained pair of q1, q2; a codebook of q1, q2, q3 and 12 cases) and a
// data file of any bytes. The scaled copy is either written or refused with
// a ReportError naming the data file; nothing else may escape. A copy that
// was written must read back: every variable of the input plus the six new
// ones, and as many cases as the codebook counted.
//
// Input: byte 0 picks the format (0 .sav, 1 .dta, 2 .sas7bdat, 3 .csv,
// 4 .tsv); the rest is the file.
#include <readstat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/results/codebook.h"
#include "report/output_stage.h"
#include "report/report_error.h"
#include "report/results/results_reader.h"
#include "report/scaled/scaled_writers.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const report::ReportModel& Model() {
  static const report::ReportModel model = [] {
    report::ReportModel m;
    m.results = report::ReadResults(FUZZ_REPORT_TESTDATA "/two_pairs.jsonl", nullptr);
    m.codebook = report::ReadCodebook(FUZZ_REPORT_TESTDATA "/two_pairs_codebook.csv");
    return m;
  }();
  return model;
}

std::string ScratchPath(const char* extension) {
  return "/tmp/scaled_data_fuzz." + std::to_string(getpid()) + extension;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  Check(std::fclose(file) == 0);
}

struct Counts {
  int variables = 0;
  long rows = -1;
};

int OnMetadata(readstat_metadata_t* metadata, void* context) {
  auto* counts = static_cast<Counts*>(context);
  counts->variables = readstat_get_var_count(metadata);
  counts->rows = readstat_get_row_count(metadata);
  return READSTAT_HANDLER_OK;
}

// The variables and cases of a written .sav or .dta.
Counts ReadBack(const std::string& bytes, bool stata) {
  const std::string path = ScratchPath(stata ? ".out.dta" : ".out.sav");
  WriteFile(path, bytes);
  Counts counts;
  readstat_parser_t* parser = readstat_parser_init();
  readstat_set_metadata_handler(parser, OnMetadata);
  const readstat_error_t error = stata ? readstat_parse_dta(parser, path.c_str(), &counts)
                                       : readstat_parse_sav(parser, path.c_str(), &counts);
  readstat_parser_free(parser);
  std::remove(path.c_str());
  Check(error == READSTAT_OK);
  return counts;
}

// Lines as the CSV parser takes them: ended by LF, CR LF or a CR alone,
// the last one perhaps by the end of the file.
int CountLines(const std::string& text) {
  int lines = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    lines += text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
  }
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') ++lines;
  return lines;
}

// Whether every byte of `input` is in `copy`, in order: the copy only adds.
bool HoldsInOrder(std::string_view copy, std::string_view input) {
  std::size_t at = 0;
  for (char c : copy) {
    if (at < input.size() && c == input[at]) ++at;
  }
  return at == input.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".sav", ".dta", ".sas7bdat", ".csv", ".tsv"};
  const int format = data[0] % 5;
  const char* extension = kExtensions[format];
  const std::string path = ScratchPath(extension);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  WriteFile(path, input);
  report::MemoryStage stage;
  bool written = false;
  try {
    report::WriteScaledFile(Model(), path, stage);
    written = true;
  } catch (const report::ReportError& error) {
    Check(std::string_view(error.what()).substr(0, path.size()) == path);
    Check(stage.files.empty());
  }
  std::remove(path.c_str());
  if (!written) return 0;
  Check(stage.files.size() == 1);
  const auto& [name, bytes] = *stage.files.begin();
  switch (format) {
    case 3:
    case 4:
      Check(name == (format == 3 ? "scaled.csv" : "scaled.tsv"));
      // A header and twelve cases; a quoted field may hold line ends. The
      // input's bytes are all there, the new fields added between them.
      Check(CountLines(bytes) >= 13);
      Check(HoldsInOrder(bytes, input));
      break;
    default: {
      const bool stata = format == 1;
      Check(name == (stata ? "scaled.dta" : "scaled.sav"));
      const Counts counts = ReadBack(bytes, stata);
      Check(counts.rows == 12);
      // q1, q2, q3, which the codebook lists, and the six scales.
      Check(counts.variables == 3 + 6);
    }
  }
  return 0;
}
