// Shared by the report tests: the fixture files and a scratch directory.
#ifndef REPORT_TEST_SUPPORT_H_
#define REPORT_TEST_SUPPORT_H_

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/results/codebook.h"
#include "report/results/results_model.h"
#include "report/results/results_reader.h"

namespace report::testing {

inline std::string TestData(const std::string& name) {
  return std::string(REPORT_TESTDATA) + "/" + name;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The lines of `text`, each ended by `lineEnd` (the last one may lack it).
inline std::vector<std::string> Lines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find(lineEnd, start);
    if (stop == std::string::npos) stop = text.size();
    lines.push_back(text.substr(start, stop - start));
    start = stop + lineEnd.size();
  }
  return lines;
}

// The two-pair fixture run (one retained pair, one dropped), with its
// codebook when asked; paths in messages and headers as bare file names.
inline ReportModel FixtureModel(bool withCodebook) {
  ReportModel model;
  model.results = ReadResults(TestData("two_pairs.jsonl"), nullptr);
  model.results.path = "two_pairs.jsonl";
  if (withCodebook) {
    model.codebook = ReadCodebook(TestData("two_pairs_codebook.csv"));
    model.codebook->path = "two_pairs_codebook.csv";
  }
  return model;
}

// A fresh directory under the system's temporary directory, removed after.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "report-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace report::testing

#endif  // REPORT_TEST_SUPPORT_H_
