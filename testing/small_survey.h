// Surveys small enough to run whole in a unit test: drive d: (data/) holds
// the list and the case files, drive e: (out/) is empty.
//
// SmallSurvey: A and B (4 categories each, 200 cases) agree on four cases in
// five, so pair (1, 2) passes passes 1 to 4 (chi-square 344, 344, 240, 240)
// and fails pass 5; C is unrelated to A and shows no structure.
//
// SixPassSurvey: A and B (5 categories each, 200 cases) agree on five cases
// in six and differ by one step in the sixth, so pair (1, 2) passes all six
// passes (chi-square 562, 562, 326, 326, 325, 325) and is retained by the
// correlation check (r = .9421 on all three scales).
//
// NearCopiesSurvey: A (5 categories, 200 cases) and five near copies of it,
// B to F, the k-th of which (from 1) is one step off in every (k + 5)-th
// case. Of its 15 pairs, 11 are retained; 4-1, 6-1, 5-3 and 6-2 fail a pass,
// and with four threads most pairs run ahead.
#ifndef TESTING_SMALL_SURVEY_H_
#define TESTING_SMALL_SURVEY_H_

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "testing/stage_fixture.h"

namespace testing_support {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  return bytes;
}

struct SurveyDirectories {
  std::string dir = MakeTempDir();
  std::string data = dir + "/data";
  std::string out = dir + "/out";

  SurveyDirectories() {
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(out);
  }
  ~SurveyDirectories() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  SurveyDirectories(const SurveyDirectories&) = delete;
  SurveyDirectories& operator=(const SurveyDirectories&) = delete;

  std::string Out(const std::string& name) const { return ReadBytes(out + "/" + name); }
  bool HasOut(const std::string& name) const { return std::filesystem::exists(out + "/" + name); }
};

inline std::string CaseId(int k) {
  return std::string(k < 10 ? "000" : k < 100 ? "00" : "0") + std::to_string(k);
}

struct SmallSurvey : SurveyDirectories {
  SmallSurvey() {
    std::string a, b, c;
    for (int k = 1; k <= 200; ++k) {
      const int x = k * 7 % 4 + 1;
      const int y = k % 5 != 0 ? x : x % 4 + 1;
      const int z = k / 4 % 4 + 1;
      const std::string id = CaseId(k);
      a += id + " " + std::to_string(x) + "\r\n";
      b += id + " " + std::to_string(y) + "\r\n";
      c += id + " " + std::to_string(z) + "\r\n";
    }
    WriteBytes(data + "/KARTEA", a);
    WriteBytes(data + "/KARTEB", b);
    WriteBytes(data + "/KARTEC", c);
    WriteBytes(data + "/VARS.TXT",
               "A,6,1,9,4,\"eins\"\r\nB,6,1,9,4,\"zwei\"\r\nC,6,1,9,4,\"drei\"\r\n");
  }
};

struct SixPassSurvey : SurveyDirectories {
  SixPassSurvey() {
    std::string a, b;
    for (int k = 1; k <= 200; ++k) {
      const int x = k * 7 % 5 + 1;
      const int y = k % 6 != 0 ? x : k / 6 % 2 != 0 ? std::min(x + 1, 5) : std::max(x - 1, 1);
      a += CaseId(k) + " " + std::to_string(x) + "\r\n";
      b += CaseId(k) + " " + std::to_string(y) + "\r\n";
    }
    WriteBytes(data + "/KARTEA", a);
    WriteBytes(data + "/KARTEB", b);
    WriteBytes(data + "/VARS.TXT", "A,6,1,9,5,\"eins\"\r\nB,6,1,9,5,\"zwei\"\r\n");
  }
};

struct NearCopiesSurvey : SurveyDirectories {
  static constexpr int kVariables = 6;
  NearCopiesSurvey() {
    const std::string names = "ABCDEF";
    std::string list;
    for (std::size_t v = 0; v < names.size(); ++v) {
      const int period = static_cast<int>(v) + 5;
      std::string lines;
      for (int k = 1; k <= 200; ++k) {
        const int x = k * 7 % 5 + 1;
        int y = x;
        if (v > 0 && k % period == 0) y = k / period % 2 != 0 ? std::min(x + 1, 5) : std::max(x - 1, 1);
        lines += CaseId(k) + " " + std::to_string(y) + "\r\n";
      }
      WriteBytes(data + "/KARTE" + names[v], lines);
      list += std::string(1, names[v]) + ",6,1,9,5,\"v" + names[v] + "\"\r\n";
    }
    WriteBytes(data + "/VARS.TXT", list);
  }
};

}  // namespace testing_support

#endif  // TESTING_SMALL_SURVEY_H_
