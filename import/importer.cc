#include "import/importer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "import/code_mapping.h"
#include "import/errors.h"
#include "import/input_format.h"
#include "import/output_dir.h"
#include "import/output_files.h"
#include "import/progress.h"
#include "import/short_names.h"

namespace survey_import {

namespace {

constexpr const char* kPrefix = "merovant-import: ";

// The size of a readable regular file; throws ImportError otherwise.
std::int64_t CheckInput(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    throw ImportError(std::string("cannot be read: ") + std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) throw ImportError("is a directory, not a survey file");
  std::ifstream probe(path, std::ios::binary);
  if (!probe) throw ImportError(std::string("cannot be read: ") + std::strerror(errno));
  if (info.st_size == 0) throw ImportError("is empty");
  return static_cast<std::int64_t>(info.st_size);
}

void WarnUnmatchedPatterns(const ImportOptions& options, const Dataset& dataset,
                           std::ostream& err) {
  for (const std::string& pattern : options.select) {
    bool matched = false;
    for (const Column& column : dataset.columns) {
      matched = matched || MatchesPattern(pattern, column.name);
    }
    if (!matched) err << kPrefix << "warning: --select " << pattern << " matches no variable\n";
  }
}

int Import(const ImportOptions& options, std::ostream& err) {
  const std::string& input = options.input;
  try {
    CheckOutputDir(options.outDir);
  } catch (const ImportError& error) {
    err << kPrefix << options.outDir << ": " << error.what() << "\n";
    return 1;
  }

  Dataset dataset;
  Progress progress;
  try {
    std::int64_t size = CheckInput(input);
    progress = Progress(&err, WantsProgress(size));
    dataset = ReadSurvey(options, &progress);
    progress.Clear();
  } catch (const ImportError& error) {
    progress.Clear();
    err << kPrefix << input << ": " << error.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    progress.Clear();
    err << kPrefix << input << ": too large to hold in memory\n";
    return 1;
  }
  WarnUnmatchedPatterns(options, dataset, err);
  if (dataset.caseCount == 0) {
    err << kPrefix << input << ": no usable variable: the file has no cases\n";
    return 1;
  }

  MappingRules rules;
  rules.maxCategories = options.maxCategories;
  rules.bands = options.bands;
  rules.missing = options.missing;
  std::vector<VariableCodes> codes;
  codes.reserve(dataset.columns.size());
  std::vector<std::size_t> imported;
  std::size_t selected = 0;
  for (std::size_t k = 0; k < dataset.columns.size(); ++k) {
    const Column& column = dataset.columns[k];
    codes.push_back(MapCodes(column, dataset.caseCount, rules));
    const VariableCodes& variable = codes.back();
    if (column.selected) ++selected;
    if (variable.outcome == Outcome::kImported) {
      imported.push_back(k);
      if (variable.constant) {
        err << kPrefix << "warning: " << column.name << " is constant (one value only)\n";
      }
    } else if (variable.outcome == Outcome::kSkipped) {
      err << kPrefix << "skipped " << column.name << ": " << variable.reason << "\n";
    }
  }
  if (imported.empty()) {
    err << kPrefix << input << ": no usable variable"
        << (selected == 0 ? ": none is selected" : ": every selected one is skipped") << "\n";
    return 1;
  }

  std::vector<std::string> names(dataset.columns.size());
  std::vector<ImportedVariable> variables;
  try {
    std::vector<std::string> originals;
    for (std::size_t k : imported) originals.push_back(dataset.columns[k].name);
    NamingResult naming = AssignNames(originals, options.names);
    for (const std::string& warning : naming.warnings) {
      err << kPrefix << "warning: " << warning << "\n";
    }
    for (std::size_t j = 0; j < imported.size(); ++j) {
      std::size_t k = imported[j];
      names[k] = naming.names[j];
      variables.push_back({naming.names[j], &dataset.columns[k], &codes[k]});
    }
  } catch (const ImportError& error) {
    err << kPrefix << input << ": " << error.what() << "\n";
    return 1;
  }

  try {
    StagingDir staging(options.outDir);
    for (std::size_t j = 0; j < variables.size(); ++j) {
      const ImportedVariable& variable = variables[j];
      staging.Write("KARTE" + variable.name,
                    CaseFileText(*variable.column, *variable.codes, dataset.caseCount));
      progress.Writing(static_cast<std::int64_t>(j + 1),
                       static_cast<std::int64_t>(variables.size()));
    }
    staging.Write("VARS.TXT", VariableListText(variables));
    staging.Write("answers.txt", AnswersText(variables.size(), dataset.caseCount));
    staging.Write("LABELS.TXT", LabelsText(variables));
    staging.Write("CODEBOOK.csv", CodebookText(dataset.columns, codes, names));
    staging.Commit();
    progress.Clear();
  } catch (const ImportError& error) {
    progress.Clear();
    err << kPrefix << options.outDir << ": " << error.what() << "\n";
    return 1;
  }
  err << kPrefix << variables.size() << " of " << dataset.columns.size() << " variables, "
      << dataset.caseCount << " cases, written to " << options.outDir << "\n";
  return 0;
}

}  // namespace

int RunImport(const ImportOptions& options, std::ostream& err) {
  try {
    return Import(options, err);
  } catch (const std::bad_alloc&) {
    err << kPrefix << options.input << ": too large to hold in memory\n";
    return 1;
  }
}

}  // namespace survey_import
