// quillon in both modes on fuzzed answers and files, compared with a model
// of the label rules. The input is cut into parts separated by "~~~":
//   0  the answers, one line per question (menu, file name, count)
//   1  the file v.txt in the working directory
//   2  the file v.lab in the working directory
// Typed names may not hold "/" or "\" (the files stay in the scratch
// directory). Mode 1 turns the first `count` lines into 116-byte records
// (from the first capital V, cut or filled with blanks) written over the
// start of the derived .lab file; a line without V is error 5, too few lines
// error 62, a derived name that is the input file itself error 75 before
// anything is written. Mode 2 opens the label file as a record file
// (creating it), refuses a listing that is the label file itself, and prints
// every whole record with CR LF into the derived .lst file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/text_model.h"
#include "labels/label_converter.h"
#include "text/answers.h"

namespace {

using fuzz_support::Fail;

// The typed name up to and including its first ".", then the extension.
std::string Derived(const std::string& typed, const std::string& extension) {
  std::size_t dot = typed.find('.');
  return (dot == std::string::npos ? std::string() : typed.substr(0, dot + 1)) + extension;
}

// A name the file system cannot hold: a NUL byte or a component longer
// than the system allows.
bool Unstorable(const std::string& name) {
  return name.find('\0') != std::string::npos || name.size() > 255;
}

bool IsDirectory(const std::string& name) {
  std::error_code ec;
  return !Unstorable(name) && std::filesystem::is_directory(name, ec);
}

bool Exists(const std::string& name) {
  if (Unstorable(name) || name.empty()) return false;
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The name an input open reads: the exact name, or else the one
// case-insensitive match in the directory; empty when there is none.
std::string ResolveInput(const std::string& name) {
  if (Exists(name)) return name;
  std::string match;
  int matches = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    std::string n = entry.path().filename().string();
    if (Lower(n) == Lower(name)) {
      ++matches;
      match = n;
    }
  }
  return matches == 1 ? match : std::string();
}

struct Dialogue {
  bool complete = false;
  float menu = 0;
  std::string name;
  float count = 0;
};

// Replays the questions the way the keyboard rules take the lines.
Dialogue Replay(const std::vector<std::string>& lines) {
  Dialogue d;
  std::size_t i = 0;
  std::vector<text::AnswerValue> v;
  auto next = [&](text::ItemKind kind) -> bool {
    while (i < lines.size()) {
      if (text::ParseAnswer(lines[i++], {kind}, &v) == text::AnswerParse::kOk) return true;
    }
    return false;
  };
  if (!next(text::ItemKind::kReal)) return d;
  d.menu = v[0].real;
  if (!next(text::ItemKind::kText)) return d;
  d.name = v[0].text;
  if (d.menu == 1.0f) {
    const std::string input = ResolveInput(d.name);
    if (!Exists(input) || IsDirectory(input)) {
      d.complete = true;  // error 53 or 75 before the count is asked
      return d;
    }
    if (!next(text::ItemKind::kReal)) return d;
    d.count = v[0].real;
  }
  d.complete = true;
  return d;
}

std::string Record(const std::string& line) {
  std::size_t v = line.find('V');
  std::string r = line.substr(v);
  r.resize(116, ' ');
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::ScratchDir& scratch = fuzz_support::EnterScratchDir();
  std::vector<std::string> parts = fuzz_support::SplitParts(data, size, 3);
  if (parts[0].find_first_of("/\\") != std::string::npos) return 0;
  scratch.Clear();
  fuzz_support::WriteFile("v.txt", parts[1]);
  fuzz_support::WriteFile("v.lab", parts[2]);

  std::vector<std::string> lines = fuzz_support::AnswerLines(parts[0]);
  Dialogue d = Replay(lines);

  // What the model expects, worked out before the run changes the files.
  int want_code = 0;
  std::string out_name, want_out;
  bool check_out = false;
  if (d.complete && d.menu == 1.0f) {
    std::string input = ResolveInput(d.name);
    if (!Exists(input) || IsDirectory(input)) {
      want_code = 255;
    } else {
      std::string lab = Derived(d.name, "lab");
      struct stat a, b;
      bool same = lab == d.name || lab == input ||
                  (stat(input.c_str(), &a) == 0 && Exists(lab) && stat(lab.c_str(), &b) == 0 &&
                   a.st_dev == b.st_dev && a.st_ino == b.st_ino);
      std::string text;
      fuzz_support::ReadFile(input, &text);
      std::vector<std::string> text_lines = fuzz_model::SplitLines(text);
      if (same) {
        want_code = 255;
      } else if (!Unstorable(lab) && !IsDirectory(lab)) {
        std::string old;
        fuzz_support::ReadFile(lab, &old);
        std::string records;
        for (std::int64_t n = 1; static_cast<float>(n) <= d.count; ++n) {
          if (static_cast<std::size_t>(n) > text_lines.size() ||
              text_lines[static_cast<std::size_t>(n - 1)].find('V') == std::string::npos) {
            want_code = 255;
            break;
          }
          records += Record(text_lines[static_cast<std::size_t>(n - 1)]);
        }
        want_out = old.size() > records.size() ? records + old.substr(records.size()) : records;
        out_name = lab;
        check_out = true;
      } else {
        want_code = 255;
      }
    }
  } else if (d.complete) {
    std::string lst = Derived(d.name, "lst");
    bool bad_name = d.name.empty() || Unstorable(d.name) || IsDirectory(d.name);
    if (bad_name || lst == d.name || Unstorable(lst) || IsDirectory(lst)) {
      want_code = 255;
    } else {
      std::string lab;
      fuzz_support::ReadFile(d.name, &lab);
      struct stat a, b;
      if (Exists(lst) && Exists(d.name) && stat(d.name.c_str(), &a) == 0 &&
          stat(lst.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
        want_code = 255;
      } else {
        for (std::size_t r = 0; r + 116 <= lab.size(); r += 116) want_out += lab.substr(r, 116) + "\r\n";
        out_name = lst;
        check_out = true;
      }
    }
  } else {
    want_code = 255;  // the answers ran out
  }
  std::string before_txt, before_lab;
  fuzz_support::ReadFile("v.txt", &before_txt);
  fuzz_support::ReadFile("v.lab", &before_lab);

  testing_support::FakePlatform platform;
  for (const std::string& line : lines) platform.answers.push_back(line);
  const int code = labels::RunLabelConverter(platform);

  if (code != 0 && code != 255) Fail("exit code neither 0 nor 255");
  const bool reported = fuzz_support::EndsWithErrorReport(platform.console);
  if (code == 255 && !reported && !d.complete) {
    if (platform.errors.find("end of input") == std::string::npos) Fail("no report at 255");
  } else if (code == 255 && !reported) {
    Fail("exit code 255 without the error report", platform.console);
  }
  // Records are shown on the console as they are, so a label file may well
  // hold text that looks like a report; only the exit code tells.
  if (code != want_code) Fail("exit code differs from the label rules", platform.console);
  if (check_out) {
    std::string got;
    if (!fuzz_support::ReadFile(out_name, &got)) Fail("output file missing", out_name);
    if (got != want_out) Fail("output file differs from the label rules", got);
  }
  // The input of a conversion is never changed.
  std::string after;
  if (d.complete && d.menu == 1.0f && out_name != "v.txt") {
    fuzz_support::ReadFile("v.txt", &after);
    if (after != before_txt) Fail("mode 1 changed the text file", after);
  }
  if (d.complete && d.menu != 1.0f && out_name != "v.lab") {
    fuzz_support::ReadFile("v.lab", &after);
    if (after != before_lab) Fail("mode 2 changed the label file", after);
  }
  return 0;
}
