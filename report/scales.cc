/*
 * Works out what each code of a retained pair's two variables becomes through three recodings, and
 * picks the names of the new variables that hold the results. ComposeScales drives it: it gathers
 * the names already in use, then composes and names i and j of one pair after another. The set of
 * taken names is shared by all pairs and grows with each new name, so of two clashing names the
 * later one gets the fallback. Two results stand side by side per code: one from the CASE lines
 * alone, one that falls back on the values recorded for CASE ELSE codes.
 */
#include "report/scales.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "report/variable_names.h"

namespace report {

namespace {

// Changes A to Z only, byte by byte, so the locale has no say; accented letters still compare with
// their case.
std::string Folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

const CaseElseCode* FindCaseElse(const PassRecord& pass, int code) {
  for (const CaseElseCode& entry : pass.caseElse) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

VariableScales ComposeVariable(const ReportModel& model, const PairRecord& pair, bool isJ) {
  VariableScales scales;
  scales.variable = isJ ? pair.j : pair.i;
  scales.name = isJ ? pair.nameJ : pair.nameI;
  scales.passes = isJ ? std::array<int, kScaleCount>{1, 3, 5} : std::array<int, kScaleCount>{2, 4, 6};
  const PassRecord& first = *pair.Pass(scales.passes[0]);
  const PassRecord& second = *pair.Pass(scales.passes[1]);
  const PassRecord& third = *pair.Pass(scales.passes[2]);

  std::set<int> codes(first.codesBefore.begin(), first.codesBefore.end());
  // Copied before the other sources join in; otherwise a code that only the codebook lists would
  // count as occurring in the cases.
  std::set<int> inCases = codes;
  codes.insert(second.codesBefore.begin(), second.codesBefore.end());
  // The third pass is left out because its CASE lines list second-scale values, not codes of the
  // variable.
  for (const PassRecord* pass : {&first, &second}) {
    for (const CaseLine& line : pass->scale) codes.insert(line.codes.begin(), line.codes.end());
  }
  if (model.codebook) {
    if (const CodebookVariable* variable = model.codebook->Find(scales.name)) {
      for (const CodebookCode& code : variable->codes) {
        if (code.code) codes.insert(*code.code);
      }
    }
  }

  for (int code : codes) {
    ScaleCode row;
    row.code = code;
    row.inPairCases = inCases.count(code) > 0;
    // The check recodes by the run's table: the fragment's value, or for a
    // CASE ELSE code whatever the table held.
    auto checkValue = [](const PassRecord& pass, int key, const std::optional<int>& value,
                         bool* caseElse) -> std::optional<float> {
      if (value) return static_cast<float>(*value);
      if (const CaseElseCode* entry = FindCaseElse(pass, key)) {
        *caseElse = true;
        return entry->mapValue;
      }
      return std::nullopt;
    };
    const PassRecord* passes[kScaleCount] = {&first, &second, &third};
    for (int s = 0; s < 2; ++s) {
      const auto k = static_cast<std::size_t>(s);
      row.values[k] = FragmentValue(*passes[s], code);
      row.checkValues[k] = checkValue(*passes[s], code, row.values[k], &row.caseElse[k]);
    }
    // The third scale looks up the second scale's value.
    if (row.values[1]) row.values[2] = FragmentValue(third, *row.values[1]);
    // CASE lines are keyed by int, so the float is rounded before the lookup. Say pass 3 leaves
    // code 9 to CASE ELSE with 2.0: the key is 2, and the check gets pass 5's value for 2 while
    // values[2] stays empty.
    if (row.checkValues[1]) {
      const int key = static_cast<int>(std::nearbyint(*row.checkValues[1]));
      std::optional<int> value = FragmentValue(third, key);
      row.checkValues[2] = checkValue(third, key, value, &row.caseElse[2]);
      // A code lost on the second scale is missing on the third too, so the mark carries over even
      // where the third pass lists the key.
      if (!row.values[2]) row.caseElse[2] = row.caseElse[2] || row.caseElse[1];
    }
    scales.codes.push_back(row);
  }
  return scales;
}

// Names the data already has: every variable the codebook lists (imported
// or not, all are in the original file) and the run's own names.
std::set<std::string> TakenNames(const ReportModel& model) {
  std::set<std::string> taken;
  for (const VariableRecord& variable : model.results.run.variables) taken.insert(Folded(variable.name));
  if (model.codebook) {
    for (const CodebookVariable& variable : model.codebook->variables) {
      taken.insert(Folded(variable.originalName));
      taken.insert(Folded(variable.name));
    }
    for (const std::string& name : model.codebook->unnamedOriginalNames) taken.insert(Folded(name));
  }
  return taken;
}

// Tests each scale's name on its own, so one variable can mix both schemes, as in m1_q1_1,
// m1_v1_2, m1_q1_3.
void NameVariable(const ReportModel& model, int pairNumber, VariableScales* scales,
                  std::set<std::string>* taken) {
  const std::string dataName = model.codebook ? OriginalName(model, scales->name) : scales->name;
  for (int s = 0; s < kScaleCount; ++s) {
    std::string name = NewVariableName(pairNumber, dataName, s);
    if (taken->count(Folded(name)) > 0) {
      name = NewVariableName(pairNumber, "v" + std::to_string(scales->variable), s);
    }
    // A name of 32 characters grows to 33; erasing index 30 drops the last character before the
    // suffix at 31 and 32, so the scale number survives.
    while (taken->count(Folded(name)) > 0) {
      name = "m" + name;
      // Keep within the length limit by giving up a character of the middle.
      if (name.size() > kMaxNewNameLength) name.erase(name.size() - 3, 1);
    }
    taken->insert(Folded(name));
    scales->newNames[static_cast<std::size_t>(s)] = name;
  }
}

}  // namespace

// Goes by the fragments' values, not the check's; a code without a value on the scale matches no
// `value`.
std::vector<int> VariableScales::CodesWithValue(int scale, int value) const {
  std::vector<int> found;
  for (const ScaleCode& code : codes) {
    if (code.values[static_cast<std::size_t>(scale)] == value) found.push_back(code.code);
  }
  return found;
}

std::optional<int> FragmentValue(const PassRecord& pass, int code) {
  std::optional<int> value;
  for (const CaseLine& line : pass.scale) {
    if (std::find(line.codes.begin(), line.codes.end(), code) != line.codes.end()) {
      value = line.value;
    }
  }
  return value;
}

std::string NewVariableName(int pairNumber, const std::string& variableName, int scale) {
  const std::string prefix = "m" + std::to_string(pairNumber) + "_";
  const std::string suffix = "_" + std::to_string(scale + 1);
  std::string middle;
  for (char c : variableName) middle += IsAsciiAlnum(c) ? c : '_';
  if (middle.empty()) middle = "v";
  // For pair 12 this is 32 - 4 - 2 = 26. An int has at most ten digits, so the unsigned
  // subtraction cannot wrap.
  const std::size_t room = kMaxNewNameLength - prefix.size() - suffix.size();
  if (middle.size() > room) middle.resize(room);
  return prefix + middle + suffix;
}

// The result points into `model.results.pairs`, so the model must outlive it and that list must
// stay unchanged.
std::vector<PairScales> ComposeScales(const ReportModel& model) {
  std::vector<PairScales> all;
  std::set<std::string> taken = TakenNames(model);
  int number = 0;
  for (const PairRecord& pair : model.results.pairs) {
    if (!pair.retained) continue;
    PairScales scales;
    scales.pair = &pair;
    scales.number = ++number;
    scales.i = ComposeVariable(model, pair, false);
    scales.j = ComposeVariable(model, pair, true);
    NameVariable(model, number, &scales.i, &taken);
    NameVariable(model, number, &scales.j, &taken);
    all.push_back(std::move(scales));
  }
  return all;
}

}  // namespace report
