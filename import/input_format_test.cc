/*
 * Checks that FormatFromName goes by the last extension of the file name alone, in any letter
 * case, and gives no format otherwise. "a.sav.gz" ends in .gz and "dir.sav/file" has its dot in
 * the directory, so neither counts as .sav.
 */
#include "import/input_format.h"

#include <gtest/gtest.h>

namespace survey_import {
namespace {

TEST(InputFormatTest, ByExtensionInAnyCase) {
  const std::pair<const char*, std::optional<InputFormat>> cases[] = {
      {"a.sav", InputFormat::kSav},           {"dir.x/B.SAV", InputFormat::kSav},
      {"a.zsav", InputFormat::kSav},          {"a.por", InputFormat::kPor},
      {"a.dta", InputFormat::kDta},           {"a.Sas7bdat", InputFormat::kSas7bdat},
      {"a.csv", InputFormat::kCsv},           {"a.TSV", InputFormat::kTsv},
      {"a.XPT", InputFormat::kXpt},
      {"a.sav.gz", std::nullopt},             {"a.xlsx", std::nullopt},
      {"sav", std::nullopt},                  {"dir.sav/file", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(FormatFromName(path), format) << path;
}

}  // namespace
}  // namespace survey_import
