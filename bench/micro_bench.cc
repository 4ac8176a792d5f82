// Micro-benchmarks of the text paths a large run leans on: the plain and
// formatted number texts of every listing line, and the parsing of the case
// files (line splitting, cutting the code text, the whole parsed column).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/drives.h"
#include "text/field_text.h"
#include "text/file_table.h"
#include "text/number_text.h"
#include "text/posix_platform.h"
#include "text/text_file.h"
#include "workbench/case_file.h"
#include "workbench/pair_progress.h"
#include "workbench/variable_list.h"

namespace {

// Values of the kinds the listings print: small counts, correlations,
// chi-square terms and logarithms.
std::vector<float> SampleReals(std::size_t count) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> wide(0.0f, 5000.0f);
  std::vector<float> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = k % 2 == 0 ? unit(gen) : wide(gen);
  return values;
}

std::vector<std::int32_t> SampleInts(std::size_t count) {
  std::mt19937 gen(54321);
  std::uniform_int_distribution<std::int32_t> dist(-999, 20000);
  std::vector<std::int32_t> values(count);
  for (auto& v : values) v = dist(gen);
  return values;
}

void BM_NumberPrintTextInt(benchmark::State& state) {
  const auto values = SampleInts(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::NumberPrintText(values[k++ & 1023]));
  }
}
BENCHMARK(BM_NumberPrintTextInt);

void BM_NumberPrintTextFloat(benchmark::State& state) {
  const auto values = SampleReals(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::NumberPrintText(values[k++ & 1023]));
  }
}
BENCHMARK(BM_NumberPrintTextFloat);

void BM_NumberPrintTextWholeFloat(benchmark::State& state) {
  // Whole numbers held as reals: column numbers, widths, pass indices.
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::NumberPrintText(static_cast<float>(k++ & 1023)));
  }
}
BENCHMARK(BM_NumberPrintTextWholeFloat);

void BM_FieldTextCorrelation(benchmark::State& state) {
  const auto values = SampleReals(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    float v = values[k++ & 1023];
    benchmark::DoNotOptimize(text::FieldText("+.####", v > 1.0f ? 1.0f / v : v));
  }
}
BENCHMARK(BM_FieldTextCorrelation);

void BM_FieldTextChiSquare(benchmark::State& state) {
  const auto values = SampleReals(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::FieldText("+####.#", values[k++ & 1023]));
  }
}
BENCHMARK(BM_FieldTextChiSquare);

void BM_FieldTextCount(benchmark::State& state) {
  const auto values = SampleInts(1024);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text::FieldText("#######", values[k++ & 1023]));
  }
}
BENCHMARK(BM_FieldTextCount);

// A case file of `lines` lines as the generator writes them: a respondent
// number, blanks, a right-aligned code; every 25th answer empty.
std::string CaseFileBytes(int lines, int width) {
  std::mt19937 gen(777);
  std::uniform_int_distribution<int> code(1, width == 1 ? 9 : width == 2 ? 99 : 999);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(lines) * 16);
  for (int k = 1; k <= lines; ++k) {
    std::string id = std::to_string(k);
    bytes += std::string(6 - id.size(), '0') + id;
    if (k % 25 != 0) {
      std::string c = std::to_string(code(gen));
      bytes += "  " + std::string(static_cast<std::size_t>(width) - c.size(), ' ') + c;
    }
    bytes += "\r\n";
  }
  return bytes;
}

void BM_ReadLine(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const std::string bytes = CaseFileBytes(lines, 2);
  for (auto _ : state) {
    text::InputTextFile file(bytes, "d:KARTEAB", "KARTEAB");
    std::size_t total = 0;
    while (!file.AtEnd()) total += file.ReadLine().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadLine)->Arg(20000);

void BM_CodeText(benchmark::State& state) {
  const std::string bytes = CaseFileBytes(1024, 3);
  std::vector<std::string> lines;
  text::InputTextFile file(bytes, "d:KARTEAB", "KARTEAB");
  while (!file.AtEnd()) lines.push_back(file.ReadLine());
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(workbench::CodeText(lines[k++ & 1023], 9, 3));
  }
}
BENCHMARK(BM_CodeText);

// Serves every case file from memory, so the parse is measured and not the
// disk.
class MemoryPlatform : public text::PosixPlatform {
 public:
  std::string bytes;
  text::IoStatus ReadWholeFile(const std::string&, std::string* out) override {
    *out = bytes;
    return {};
  }
  bool Exists(const std::string&) override { return true; }
  bool IsDirectory(const std::string&) override { return false; }
};

void BM_CaseStoreColumn(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  MemoryPlatform platform;
  platform.bytes = CaseFileBytes(lines, 2);
  text::FileTable files(&platform, text::DriveMap("data", "out"));
  workbench::Variable variable;
  variable.name = "AB";
  variable.startColumn = 9.0f;
  variable.width = 2.0f;
  for (auto _ : state) {
    // A fresh store each time: a store parses a variable only once.
    workbench::CaseStore store;
    benchmark::DoNotOptimize(store.Column(files, variable, 1, lines).codes.data());
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(platform.bytes.size()));
}
BENCHMARK(BM_CaseStoreColumn)->Arg(20000);

// The progress line's share of a pair: one finished pair taken, on the real
// steady clock, with the line drawn in place (into nothing) when due.
class SilentTerminal : public text::PosixPlatform {
 public:
  std::size_t written = 0;
  void WriteErrorBytes(std::string_view bytes) override { written += bytes.size(); }
  bool ErrorIsTerminal() override { return true; }
  int ErrorTerminalColumns() override { return 120; }
};

void BM_PairProgressTake(benchmark::State& state) {
  SilentTerminal platform;
  constexpr int kLast = 2000;
  auto progress = std::make_unique<workbench::PairProgress>(
      &platform, text::ProgressMode::kInPlace, 1, kLast);
  int i = 1, j = 2;
  for (auto _ : state) {
    progress->Take(i, j, 1 + (i + j) % 6, (i + j) % 6 == 5, (i * j) % 7 == 0);
    if (++j > kLast) {
      j = ++i + 1;
      if (i == kLast) {
        state.PauseTiming();
        progress = std::make_unique<workbench::PairProgress>(
            &platform, text::ProgressMode::kInPlace, 1, kLast);
        i = 1, j = 2;
        state.ResumeTiming();
      }
    }
  }
  benchmark::DoNotOptimize(platform.written);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PairProgressTake);

}  // namespace

BENCHMARK_MAIN();
