/*
 * Builds small results records by hand and checks the statistics, the CSV text and the collecting
 * of a study from them. Pass, Pair and RunOf stack up into a whole run, which goes into a
 * StabilityTally directly or into CollectStudy through a reader that looks paths up in a map. No
 * results file is read from disk. The expected rows are written out in full, so a change to a
 * column, its order or its rounding shows up here.
 */
#include "stability/stability_table.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "stability/study_collect.h"

namespace stability {
namespace {

// A pass that passed with a fragment giving `steps` (code, value).
report::PassRecord Pass(int index, std::vector<std::pair<int, int>> steps) {
  // Each code gets a scale line of its own, with positions counted from 1, so that FragmentValue
  // finds the step given for it.
  report::PassRecord pass;
  pass.pass = index;
  pass.passed = true;
  pass.hasFragment = true;
  int position = 1;
  for (auto [code, value] : steps) {
    pass.codesBefore.push_back(code);
    pass.scale.push_back({position++, {code}, value, std::nullopt});
  }
  return pass;
}

// A pair that reached `deepest` passes; retained with coefficient `r`
// when given.
report::PairRecord Pair(int i, int j, int deepest, std::optional<float> r,
                        int middleCodeStep = 1) {
  // A pair needs a deepest of at least 4 to have second scales, as those come from passes 3 and 4.
  report::PairRecord pair;
  pair.i = i;
  pair.j = j;
  pair.nameI = "V" + std::to_string(i);
  pair.nameJ = "V" + std::to_string(j);
  for (int p = 1; p <= deepest; ++p) pair.passes.push_back(Pass(p, {{1, 0}, {2, middleCodeStep}, {3, 2}}));
  if (r) {
    report::CheckRecord check;
    check.defined = true;
    check.retained = true;
    check.r12.value = *r;
    // The signs differ on purpose: the base columns must show them, while the replicate columns
    // must show magnitudes only.
    check.r34.value = -*r;
    check.r56.value = -*r;
    pair.check = check;
    pair.retained = true;
  }
  return pair;
}

// The end record with exit code 0 makes this a finished run for the collector. The second remark
// holds a comma to force quoting in the CSV, and the third is empty.
report::Results RunOf(std::vector<report::PairRecord> pairs) {
  report::Results results;
  results.run.variables = {{1, "V1", 1, 1, "", 3, "first remark"},
                           {2, "V2", 1, 1, "", 3, "second, with comma"},
                           {3, "V3", 1, 1, "", 3, ""}};
  results.pairs = std::move(pairs);
  results.end = report::EndRecord{};
  results.end->exitCode = 0;
  return results;
}

TEST(StabilityTableTest, QuantilesInterpolateBetweenOrderStatistics) {
  // With four values, p = 0.5 falls at 1.5 steps from the first, halfway between 2 and 3. The ends
  // 0 and 1 must give the first and last value exactly.
  const std::vector<float> four = {1.0f, 2.0f, 3.0f, 4.0f};
  struct Case {
    double p, value;
  };
  for (const Case& c : std::vector<Case>{{0.0, 1.0}, {0.5, 2.5}, {1.0, 4.0}, {0.025, 1.075},
                                         {0.975, 3.925}}) {
    EXPECT_DOUBLE_EQ(Quantile(four, c.p), c.value) << c.p;
  }
  // A single value is every quantile of itself, as both neighbours are the same element.
  EXPECT_DOUBLE_EQ(Quantile({0.25f}, 0.975), 0.25);
}

TEST(StabilityTableTest, WilsonIntervalsOfShares) {
  struct Case {
    int count, total;
    double low, high;
  };
  // The score interval with z = 1.959964, from a separate transcription of
  // its formula.
  for (const Case& c : std::vector<Case>{{0, 10, 0.0, 0.2775},
                                         {5, 10, 0.2366, 0.7634},
                                         {10, 10, 0.7225, 1.0},
                                         {100, 200, 0.4314, 0.5686},
                                         {199, 200, 0.9722, 0.9991}}) {
    // The table is given to four decimals, hence the tolerance of half a unit in the last one. The
    // cases 0 of 10 and 10 of 10 mirror each other about one half.
    auto [low, high] = WilsonInterval(c.count, c.total);
    EXPECT_NEAR(low, c.low, 5e-5) << c.count << "/" << c.total;
    EXPECT_NEAR(high, c.high, 5e-5) << c.count << "/" << c.total;
  }
}

TEST(StabilityTableTest, TableCountsRetentionCoefficientsScalesAndPasses) {
  StabilityTally tally;
  // (1,2) retained in the base run; (1,3) never; (2,3) only in replicates.
  tally.AddBase(RunOf({Pair(1, 2, 6, 0.5f), Pair(1, 3, 2, std::nullopt), Pair(2, 3, 6, std::nullopt)}));
  // Pair (2,3) is retained here alone, which is enough to give it a row although the base run did
  // not retain it.
  tally.AddReplicate(RunOf({Pair(1, 2, 6, 0.4f), Pair(1, 3, 1, std::nullopt), Pair(2, 3, 6, 0.3f)}));
  // Here (1,2)'s second scales put code 2 on another step.
  tally.AddReplicate(RunOf({Pair(1, 2, 6, 0.6f, 2), Pair(1, 3, 1, std::nullopt), Pair(2, 3, 4, std::nullopt)}));
  // No pair is retained or checked, yet the replicate still adds to each denominator.
  tally.AddReplicate(RunOf({Pair(1, 2, 3, std::nullopt), Pair(1, 3, 1, std::nullopt), Pair(2, 3, 1, std::nullopt)}));
  EXPECT_EQ(tally.replicates(), 3);
  const std::string csv = StabilityCsv(tally, nullptr);
  const std::string header =
      "i,j,name_i,name_j,original_name_i,original_name_j,label_i,label_j,base_retained,"
      "replicates,retained,retained_share,retained_low,retained_high,base_r12,base_r34,base_r56,"
      "checked,r12_abs_median,r12_abs_low,r12_abs_high,r34_abs_median,r34_abs_low,r34_abs_high,"
      "r56_abs_median,r56_abs_low,r56_abs_high,second_scales_same,"
      "pass1_share,pass2_share,pass3_share,pass4_share,pass5_share,pass6_share,check_share\n";
  // Retained in 2 of 3 replicates, with magnitudes 0.4 and 0.6: the median is 0.5 and the low end
  // 0.4 + 0.025 * 0.2 = 0.405. The second scales agree only in the first replicate, as the second
  // moves code 2 and the third stops at pass 3, hence 0.3333.
  const std::string pair12 =
      "1,2,V1,V2,,,first remark,\"second, with comma\",1,3,2,0.6667,0.2077,0.9385,0.5000,"
      "-0.5000,-0.5000,2,0.5000,0.4050,0.5950,0.5000,0.4050,0.5950,0.5000,0.4050,0.5950,0.3333,1.0000,1.0000,"
      "1.0000,0.6667,0.6667,0.6667,0.6667\n";
  // The base coefficients are empty because the base run had no check for this pair. Its second
  // scales exist all the same, and the first two replicates repeat them, giving 0.6667 although
  // only one retained the pair.
  const std::string pair23 =
      "2,3,V2,V3,,,\"second, with comma\",,0,3,1,0.3333,0.0615,0.7923,,,,1,0.3000,0.3000,"
      "0.3000,0.3000,0.3000,0.3000,0.3000,0.3000,0.3000,0.6667,1.0000,0.6667,0.6667,0.6667,"
      "0.3333,0.3333,0.3333\n";
  // Comparing the whole text also proves that (1,3), retained nowhere, has no row.
  EXPECT_EQ(csv, header + pair12 + pair23);
}

TEST(StabilityTableTest, CodebookGivesOriginalNamesAndLabels) {
  StabilityTally tally;
  tally.AddBase(RunOf({Pair(1, 2, 6, 0.5f)}));
  tally.AddReplicate(RunOf({Pair(1, 2, 6, 0.5f)}));
  report::Codebook codebook;
  codebook.variables = {{"V1", "q01", "Trust \"in\" people", "imported", "", {}},
                        {"V2", "q02", "Satisfaction", "imported", "", {}}};
  // Maps a variable's name to its index in variables, so the two must be kept in step.
  codebook.byName = {{"V1", 0}, {"V2", 1}};
  const std::string csv = StabilityCsv(tally, &codebook);
  // The quotes inside the label come out doubled and the field quoted. The remarks that RunOf sets
  // must not appear in these columns.
  EXPECT_NE(csv.find("\n1,2,V1,V2,q01,q02,\"Trust \"\"in\"\" people\",Satisfaction,1,1,1,1.0000,"),
            std::string::npos)
      << csv;
}

TEST(StabilityCollectTest, NamesEveryReplicateItCannotCount) {
  // Five replicates, so runs has six elements: the base run at 0 and replicate k at index k.
  std::vector<PlannedRun> runs = StudyRuns({5, 3, ReplicateKind::kResample, ""}, "/s");
  std::map<std::string, report::Results> files;
  // Stores a run under its planned path with its planned seed, so that only the defect a case adds
  // can keep it out.
  auto put = [&](int k, report::Results results) {
    results.run.resampleSeed = runs[static_cast<std::size_t>(k)].seeds.resample;
    files[runs[static_cast<std::size_t>(k)].dir + "/results.jsonl"] = std::move(results);
  };
  put(0, RunOf({Pair(1, 2, 6, 0.5f)}));
  put(1, RunOf({Pair(1, 2, 6, 0.5f)}));
  report::Results cut = RunOf({Pair(1, 2, 6, 0.5f)});
  // Without an end record a file cannot be told from one still being written.
  cut.end.reset();
  put(2, cut);
  report::Results error = RunOf({});
  error.end->kind = report::EndKind::kError;
  error.end->ended = "error";
  error.end->report = "Error 61 occurred while writing e:summe.txt";
  put(3, error);
  report::Results other = RunOf({Pair(1, 2, 6, 0.5f)});
  put(5, other);
  // Overwrites the seed that put has just set, so that the file no longer matches the plan.
  files[runs[5].dir + "/results.jsonl"].run.resampleSeed = 12345;
  // Replicate 0004 has no results file at all.
  // As the reader does: each pair handed over as it is read.
  auto read = [&](const std::string& path, const report::ResultsHandlers& handlers) {
    auto it = files.find(path);
    // A thrown message has to become the reason for leaving out that replicate, not end the
    // collecting.
    if (it == files.end()) throw std::runtime_error(path + ": file not found");
    for (const report::PairRecord& pair : it->second.pairs) handlers.pair(it->second, pair);
    return it->second;
  };
  CollectedStudy study = CollectStudy(runs, read);
  EXPECT_FALSE(study.baseProblem);
  EXPECT_EQ(study.tally.replicates(), 1);
  // Of the five replicates only 0001 counts; the other four must be named in plan order.
  ASSERT_EQ(study.leftOut.size(), 4u);
  std::vector<std::string> named;
  for (const LeftOut& out : study.leftOut) named.push_back(out.run->name + ": " + out.why);
  EXPECT_EQ(named[0],
            "0002: its results file has no end record: the run was killed or is still running");
  EXPECT_EQ(named[1],
            "0003: the run ended with \"error\": Error 61 occurred while writing e:summe.txt");
  EXPECT_EQ(named[2], "0004: /s/replicates/0004/results.jsonl: file not found");
  EXPECT_EQ(named[3].rfind("0005: it was run with other seeds than the plan's (cases 12345", 0), 0u)
      << named[3];

  // Read by four threads, folded in the same order.
  for (int threads : {2, 4, 16}) {
    // Sixteen threads are more than the six runs, so some have nothing to read; order and table
    // must not change.
    CollectedStudy again = CollectStudy(runs, read, threads);
    EXPECT_EQ(again.leftOut, study.leftOut) << threads;
    EXPECT_EQ(StabilityCsv(again.tally, nullptr), StabilityCsv(study.tally, nullptr)) << threads;
  }

  // A replicate without a file is left out, but without the base run nothing can be compared, so
  // it is reported on its own.
  files.erase(runs[0].dir + "/results.jsonl");
  EXPECT_TRUE(CollectStudy(runs, read).baseProblem);
}

}  // namespace
}  // namespace stability
