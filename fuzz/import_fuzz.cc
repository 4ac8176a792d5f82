// merovant-import on fuzzed survey files. Byte 0 picks the format (.sav,
// .dta, .sas7bdat, .csv, .zsav, .por, .xpt, .tsv) and byte 1 the options
// (bands, missing values dropped, original names, a case limit, the
// spreadsheet codebook); the rest is the file. Whatever the bytes, the
// import ends with exit 0 or 1; with 0 the output directory holds every
// file, at least two case files of the number of cases answers.txt names,
// and label lines that fit quillon's records; with 1 there is no output
// directory; and no staging directory is ever left behind.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "import/importer.h"
#include "import/options.h"

namespace {

using fuzz_support::Fail;

constexpr const char* kExtensions[] = {".sav", ".dta", ".sas7bdat", ".csv",
                                       ".zsav", ".por", ".xpt", ".tsv"};

std::vector<std::string_view> CrLfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) Fail("a line without CR LF", text);
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

std::string Read(const std::string& path) {
  std::string bytes;
  if (!fuzz_support::ReadFile(path, &bytes)) Fail("an output file is missing", path);
  return bytes;
}

void CheckOutput(const std::string& out, const std::string& err) {
  std::vector<std::string_view> answers;
  std::string answersText = Read(out + "/answers.txt");
  answers = CrLfLines(answersText);
  if (answers.size() != 4 || answers[0] != "d:VARS.TXT") Fail("answers.txt", answersText);
  long variables = std::stol(std::string(answers[1]));
  long cases = std::stol(std::string(answers[2]));
  if (variables < 2) Fail("fewer than two variables imported", err);
  Read(out + "/CODEBOOK.csv");
  std::string list = Read(out + "/VARS.TXT");
  if (static_cast<long>(CrLfLines(list).size()) != variables) Fail("VARS.TXT records", list);
  std::string labels = Read(out + "/LABELS.TXT");
  for (std::string_view line : CrLfLines(labels)) {
    if (line.size() > 116 || line.substr(0, 2) != "V ") Fail("a label line", labels);
  }
  long caseFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("KARTE", 0) != 0) continue;
    ++caseFiles;
    std::string text = Read(entry.path().string());
    if (static_cast<long>(CrLfLines(text).size()) != cases) Fail("case file lines", name);
  }
  if (caseFiles != variables) Fail("case files and answers.txt disagree", err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz_support::ScratchDir& scratch = fuzz_support::EnterScratchDir();
  scratch.Clear();
  const std::string input = std::string("survey") + kExtensions[data[0] % 8];
  fuzz_support::WriteFile(input, std::string_view(reinterpret_cast<const char*>(data + 2),
                                                  size - 2));
  survey_import::ImportOptions options;
  options.input = input;
  options.outDir = "out";
  const std::uint8_t choice = data[1];
  if (choice & 1) options.bands = 3;
  if (choice & 2) options.missing = survey_import::MissingRule::kDrop;
  if (choice & 4) options.names = survey_import::NameRule::kOriginal;
  if (choice & 8) options.maxCases = 5;
  if (choice & 16) options.codebook = survey_import::CodebookFlavour::kSpreadsheet;
  if (choice & 32) options.missingValues = {"9", "NA"};
  if (choice & 64) options.maxCategories = 3;

  std::ostringstream err;
  int exitCode = survey_import::RunImport(options, err);
  if (exitCode == 0) {
    CheckOutput("out", err.str());
  } else if (exitCode == 1) {
    if (std::filesystem::exists("out")) Fail("a failed import left its output", err.str());
    if (err.str().find("merovant-import: ") == std::string::npos) Fail("no message", err.str());
  } else {
    Fail("an exit code other than 0 or 1", err.str());
  }
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::string name = entry.path().filename().string();
    if (name != input && name != "out") Fail("a staging directory was left", name);
  }
  return 0;
}
