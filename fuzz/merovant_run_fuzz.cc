// One whole merovant run on a small fuzzed survey. The input is cut into
// parts separated by the line "~~~":
//   0  the variable list (data/VARS.TXT)
//   1  case file data/KARTEA
//   2  case file data/KARTEB
//   3  case file data/KARTEC
//   4  the answers, one line per question
//   5  control bytes: [0] pairs examined before a key is pressed (0..7),
//      [1] bit 0: data/KARTEC is a directory, bit 1: out/summe.txt already
//      holds the rest of this part, bit 2: the output directory is missing
// Each case file is cut after 120 lines: the ordering of a pass grows with
// the fourth power of its category count, and a run must stay well inside
// the time limit of one input (a few hundred categories take minutes by
// design, which is no finding).
// The run must end with exit code 0 or with the error report and 255 (or
// 255 at the end of the answers); a complete run leaves the collated,
// sorted and result files exactly as the collation and sort rules make
// them from the summary file; no run leaves a half header line in the
// summary file; every pair listing left after a clean end holds its
// correlation line. The same run once more, with the leading answers that
// their questions accept given as options (--list and so on) and the rest
// still answered, must leave the same console, stderr, exit code and files;
// only a list named by --list may fail before the first question, with the
// same report, and a --first that leaves no pair is refused (exit 2) for the
// reason the asked run's note gives. Every run also writes a results file, which must be valid
// UTF-8 JSON Lines: the run record first, the end record last and naming the
// way the run ended, a pair record for every pair between.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"
#include "workbench/questions.h"
#include "workbench/results_writer.h"
#include "workbench/run_driver.h"

namespace {

using fuzz_support::Fail;

// The collated file as the collation rules build it from the summary file.
std::string ExpectedCollation(const std::string& summary) {
  std::string out;
  std::string header;
  for (const std::string& line : fuzz_model::SplitLines(summary)) {
    if (line.empty()) continue;
    if (line.compare(0, 5, "r12, ") == 0) {
      std::string part = line.size() > 21 ? line.substr(21) : std::string();
      if (part.size() >= 18) {
        out += header + part + "\r\n";
        header.clear();
      }
    } else {
      header = line.substr(0, 36);
    }
  }
  return out;
}

// Descending by the text from the 45th character, bytes unsigned, a proper
// prefix after the longer key, equal keys in input order.
std::string ExpectedSort(const std::string& collated) {
  std::vector<std::string> lines = fuzz_model::SplitLines(collated);
  auto key = [](const std::string& s) {
    return s.size() < 45 ? std::string() : s.substr(44);
  };
  auto greater = [&](const std::string& a, const std::string& b) {
    std::string ka = key(a), kb = key(b);
    const auto* pa = reinterpret_cast<const unsigned char*>(ka.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(kb.data());
    return std::lexicographical_compare(pb, pb + kb.size(), pa, pa + ka.size());
  };
  std::stable_sort(lines.begin(), lines.end(), greater);
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The first `max_lines` lines of a case file, by the line rules.
std::string CapLines(const std::string& bytes, int max_lines) {
  int lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      if (++lines == max_lines) return bytes.substr(0, i + 1);
    }
  }
  return bytes;
}

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The results file's records, in order; fails on anything else.
std::vector<workbench::ResultsJson> ResultsRecords(const std::string& bytes) {
  std::vector<workbench::ResultsJson> records;
  if (bytes.empty() || bytes.back() != '\n') Fail("results file without its last line end", bytes);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    try {
      records.push_back(workbench::ResultsJson::parse(bytes.substr(start, end - start)));
    } catch (const workbench::ResultsJson::exception&) {
      Fail("results file line is no JSON record", bytes.substr(start, end - start));
    }
    start = end + 1;
  }
  return records;
}

void CheckResults(const std::string& bytes, const char* ended) {
  const std::vector<workbench::ResultsJson> records = ResultsRecords(bytes);
  if (records.size() < 2 || records.front()["record"] != "run" || records.back()["record"] != "end") {
    Fail("results file does not run from a run record to an end record", bytes);
  }
  for (std::size_t k = 1; k + 1 < records.size(); ++k) {
    if (records[k]["record"] != "pair") Fail("results file: not a pair record inside", bytes);
  }
  if (records.back()["ended"] != ended) Fail("results file ends in the wrong way", bytes);
  if (records.back()["pairs_examined"] != records.size() - 2) {
    Fail("results file: end record miscounts the pairs", bytes);
  }
  // A reader takes every text back as UTF-8.
  for (const auto& record : records) (void)record.dump();
}

// What a run leaves behind.
struct RunOutcome {
  int code = 0;
  std::string console;
  std::string errors;
  std::vector<std::pair<std::string, std::string>> files;  // out/, by name
};

std::vector<std::pair<std::string, std::string>> OutFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("out", ec)) {
    std::string bytes;
    fuzz_support::ReadFile(entry.path().string(), &bytes);
    files.emplace_back(entry.path().filename().string(), bytes);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The leading answer lines as options; the lines left are still asked.
std::vector<std::string> GiveLeadingAnswers(workbench::GivenAnswers* given,
                                            std::vector<std::string> lines) {
  std::size_t q = 0;
  for (; q < workbench::kQuestionCount && q < lines.size(); ++q) {
    const auto& question = workbench::QuestionFor(static_cast<workbench::QuestionId>(q));
    // Words ("all", "auto") stand for other answers; not this comparison.
    if (question.word != nullptr && lines[q] == question.word) break;
    if (!workbench::GivenAnswerProblem(question, lines[q]).empty()) break;
    (*given)[q] = lines[q];
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(q));
  return lines;
}

// The console's last line with the line end before it.
std::string LastLine(const std::string& console) {
  if (console.size() < 3) return console;
  std::size_t start = console.rfind("\r\n", console.size() - 3);
  return console.substr(start == std::string::npos ? 0 : start);
}

// `asked`: the option run read an answer line. Its console is no sign of
// that, since the report may name a list whose name holds a prompt's text.
void CompareOptionRun(const RunOutcome& piped, const RunOutcome& given, bool list_given,
                      bool first_given, bool asked) {
  // A list named by --list is read before the first question.
  if (list_given && given.code == 255 && !asked) {
    // Asked, the same list fails with the same report, unless the answers
    // ran out before the list was read.
    bool piped_reported = fuzz_support::EndsWithErrorReport(piped.console);
    if (piped.code != 255 ||
        (piped_reported && LastLine(piped.console) != LastLine(given.console))) {
      Fail("a list failing before the questions fails otherwise than when asked", given.console);
    }
    return;
  }
  // A first variable that leaves no pair stands when asked, with a note;
  // given as an option it is refused once M is known, for the same reason.
  const std::string note = "merovant: first variable ";
  const std::size_t at = piped.errors.find(note);
  if (first_given && at != std::string::npos) {
    const std::size_t end = piped.errors.find("; nothing is examined\n", at);
    if (end == std::string::npos) Fail("the note of a run without pairs is cut", piped.errors);
    const std::string why = piped.errors.substr(at + note.size(), end - at - note.size());
    const std::string refusal = "merovant: --first " + why + "\n";
    if (given.code != 2 || given.errors.size() < refusal.size() ||
        given.errors.compare(given.errors.size() - refusal.size(), refusal.size(), refusal) != 0) {
      Fail("a --first that leaves no pair is not refused as the asked run's note says",
           given.errors);
    }
    return;
  }
  if (given.code != piped.code) Fail("the option run ends with another exit code", given.console);
  if (given.console != piped.console) Fail("the option run shows another console", given.console);
  if (given.errors != piped.errors) Fail("the option run writes another stderr", given.errors);
  if (given.files != piped.files) Fail("the option run leaves other files");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::ScratchDir& scratch = fuzz_support::EnterScratchDir();
  std::vector<std::string> parts = fuzz_support::SplitParts(data, size, 6);
  const std::string& list = parts[0];
  const std::string& answers = parts[4];
  const std::string& control = parts[5];
  // Typed paths and names stay inside the scratch directory: nothing may
  // read a device or wander off through "..".
  for (const std::string* p : {&list, &answers}) {
    if (Contains(*p, "..") || Contains(*p, "/") || Contains(*p, "dev") || Contains(*p, "proc") ||
        Contains(*p, "sys")) {
      return 0;
    }
  }
  const int quiet = control.empty() ? 6 : static_cast<unsigned char>(control[0]) % 8;
  const unsigned flags = control.size() > 1 ? static_cast<unsigned char>(control[1]) : 0;
  const std::string old_summary = control.size() > 2 ? control.substr(2) : std::string();

  const bool out_missing = (flags & 4) != 0;
  const bool had_summary = (flags & 2) != 0 && !out_missing;
  constexpr int kMaxCaseLines = 120;
  // The directories as the run finds them; made afresh for each run.
  const auto prepare = [&] {
    scratch.Clear();
    scratch.Make("data");
    fuzz_support::WriteFile("data/VARS.TXT", list);
    fuzz_support::WriteFile("data/KARTEA", CapLines(parts[1], kMaxCaseLines));
    fuzz_support::WriteFile("data/KARTEB", CapLines(parts[2], kMaxCaseLines));
    if (flags & 1) {
      scratch.Make("data/KARTEC");
    } else {
      fuzz_support::WriteFile("data/KARTEC", CapLines(parts[3], kMaxCaseLines));
    }
    if (!out_missing) scratch.Make("out");
    if (had_summary) fuzz_support::WriteFile("out/summe.txt", old_summary);
  };
  prepare();

  fuzz_support::BoundedPlatform platform;
  platform.quiet_polls = quiet;
  for (const std::string& line : fuzz_support::AnswerLines(answers)) platform.answers.push_back(line);

  workbench::RunOptions options;
  options.dataDir = "data";
  options.outDir = out_missing ? "nosuchdir" : "out";
  options.resultsPath = "results.jsonl";
  const int code = workbench::RunMerovant(platform, options);
  const RunOutcome piped{code, platform.console, platform.errors, OutFiles()};

  const std::string& console = platform.console;
  const bool key_end = platform.polls > quiet;
  if (code != 0 && code != 255) Fail("exit code neither 0 nor 255");
  const bool reported = fuzz_support::EndsWithErrorReport(console);
  if (code == 255 && !reported && !Contains(platform.errors, "end of input")) {
    Fail("exit code 255 without the error report", console);
  }
  if (code == 0 && reported) Fail("error report but exit code 0", console);

  std::string results;
  if (!fuzz_support::ReadFile("results.jsonl", &results)) Fail("no results file");
  const char* ended = code == 0 ? (key_end ? "key" : "completed")
                      : reported ? "error"
                                 : "end_of_input";
  CheckResults(results, ended);

  std::string summary;
  const bool have_summary = fuzz_support::ReadFile("out/summe.txt", &summary);
  // Whatever way the run ended, the lines this run appended are whole.
  if (have_summary && summary.size() > old_summary.size() &&
      (!had_summary || old_summary.empty() || old_summary.back() == '\n')) {
    if (summary.compare(summary.size() - 2, 2, "\r\n") != 0) {
      Fail("summary file left with a half line", summary);
    }
  }

  std::string collated, sorted, result;
  const bool have_collated = fuzz_support::ReadFile("out/summzeil.lst", &collated);
  const bool have_sorted = fuzz_support::ReadFile("out/summsort.lst", &sorted);
  const bool have_result = fuzz_support::ReadFile("out/velk3.txt", &result);
  if (code == 0 && key_end && (have_collated || have_sorted || have_result)) {
    Fail("a run ended by a key collated");
  }
  if (code == 0 && !key_end) {
    if (!have_summary || !have_collated || !have_sorted || !have_result) {
      Fail("a complete run left out a collation file", console);
    }
    if (collated != ExpectedCollation(summary)) Fail("collated file breaks the collation rules", collated);
    if (sorted != ExpectedSort(collated)) Fail("sorted file is not the collated file sorted", sorted);
    if (result != sorted) Fail("result file is not a copy of the sorted file", result);
  }
  if (code == 0) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("out", ec)) {
      std::string name = entry.path().filename().string();
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".LST") != 0) continue;
      std::string listing;
      fuzz_support::ReadFile(entry.path().string(), &listing);
      if (listing.compare(0, 9, "merovant ") != 0 || !Contains(listing, "\r\nr12, scatter r34, r56 ")) {
        Fail("a pair listing survived without its correlation line", listing);
      }
    }
  }

  workbench::RunOptions with_options = options;
  std::vector<std::string> rest =
      GiveLeadingAnswers(&with_options.given, fuzz_support::AnswerLines(answers));
  if (!with_options.given[0] && !with_options.given[1] && !with_options.given[2] &&
      !with_options.given[3]) {
    return 0;
  }
  prepare();
  fuzz_support::BoundedPlatform second;
  second.quiet_polls = quiet;
  for (const std::string& line : rest) second.answers.push_back(line);
  const int second_code = workbench::RunMerovant(second, with_options);
  CompareOptionRun(piped, RunOutcome{second_code, second.console, second.errors, OutFiles()},
                   with_options.given[0].has_value(), with_options.given[3].has_value(),
                   second.answers_read > 0);
  return 0;
}
