/*
 * Turns a survey file into the files merovant reads, as one pass whose steps either all succeed or
 * leave a message and an exit code. RunImport wraps Import, which prepares the staging directory,
 * reads the input into a Dataset, checks and applies the options, gives the columns codes and
 * names, and writes the files. Steps report trouble by throwing, and About attaches the file or
 * directory concerned. The files go to the staging directory and reach OUTDIR when it is
 * committed, after the last one is written.
 */
#include "import/importer.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "import/code_mapping.h"
#include "import/csv_reader.h"
#include "import/errors.h"
#include "import/input_format.h"
#include "import/option_checks.h"
#include "import/output_files.h"
#include "import/short_names.h"
#include "text/progress.h"
#include "text/staging_dir.h"

namespace survey_import {

namespace {

// Begins each message line, and is also handed to the progress line.
constexpr const char* kPrefix = "merovant-import: ";

// A step that failed: what it concerns (a file's name) and why.
struct StepFailure {
  std::string subject;
  std::string reason;
};

// The staging directory's word, in the names of its hidden directories.
constexpr std::string_view kStagingMark = "import";

// Runs `step`, turning an ImportError or a failure of the output into a
// StepFailure about `subject`.
template <typename Step>
auto About(const std::string& subject, Step step) {
  try {
    // Works for steps that return nothing as well, since returning a void expression is allowed.
    // Exceptions other than the two caught here, such as std::bad_alloc, pass through unchanged to
    // the callers.
    return step();
  } catch (const ImportError& error) {
    throw StepFailure{subject, error.what()};
  } catch (const text::StagingError& error) {
    // A StagingError with a file name concerns one output file, giving for example "cannot write
    // VARS.TXT: Input/output error". Without one its own text is the whole reason.
    throw StepFailure{subject, error.file().empty()
                                   ? std::string(error.what())
                                   : "cannot write " + error.file() + ": " + error.what()};
  }
}

// The options with every --order file read in.
ImportOptions WithOrderFiles(const ImportOptions& options, text::Platform& platform) {
  // Works on a copy, as the caller's options are const. Orders given inline have no file name and
  // stay as they are. A failure here names the order file, not the survey.
  ImportOptions resolved = options;
  for (auto& entry : resolved.orders) {
    const std::string file = entry.second.file;
    if (!file.empty()) {
      entry.second = About(file, [&file, &platform] { return ReadOrderFile(file, platform); });
    }
  }
  return resolved;
}

// Below this a whole import takes a blink: no line is worth printing.
constexpr std::int64_t kLargeInputBytes = std::int64_t{4} * 1024 * 1024;

// The input is opened once, by its reader: a pipe's data can be taken only
// once.
Dataset ReadInput(const ImportOptions& options, text::Platform& platform,
                  std::optional<text::ProgressLine>* line) {
  return About(options.input, [&] {
    OpenedInput input(platform, options.input);
    // Tested before the format's reader runs, so that an empty file gets the same message whatever
    // its extension.
    if (input.file().length == 0) throw ImportError("is empty");
    // A pipe has no length, and no share of it can be shown.
    line->emplace(&platform,
                  text::ChooseProgressMode(platform, options.progress,
                                           input.file().length >= kLargeInputBytes),
                  kPrefix);
    text::ProgressLine* progress = &**line;
    try {
      Dataset dataset = ReadSurvey(options, input, progress);
      progress->Clear();
      return dataset;
    } catch (const std::bad_alloc&) {
      // The progress line is cleared before the error leaves, so that the message does not land
      // behind a half-drawn line. The new ImportError still passes through About and gets the
      // input's name.
      progress->Clear();
      throw ImportError("too large to hold in memory");
    } catch (...) {
      progress->Clear();
      throw;
    }
  });
}

// The weight and declared missing values, which the options give by name.
void ApplyOptionsToColumns(const ImportOptions& options, Dataset* dataset, std::ostream& err) {
  for (Column& column : dataset->columns) {
    // Refusing a star keeps a pattern from marking several columns as weights. The flag is set
    // here but not cleared, so the note below also appears for a column that already carried it.
    if (!options.weight.empty() && MatchesPattern(options.weight, column.name) &&
        options.weight.find('*') == std::string::npos) {
      column.weight = true;
    }
    // Has to happen before CodeColumns, which would otherwise count the declared values as
    // ordinary categories.
    if (column.selected) DeclareMissing(DeclaredMissing(options, column.name), &column);
    if (column.weight && column.selected) {
      err << kPrefix << "note: " << column.name
          << " is the weight variable; it is not imported, and merovant counts cases unweighted\n";
    }
  }
}

// A name that would silently do nothing ends the run as a usage error,
// after every problem is told.
struct UsageFailure {};

void CheckOptionNames(const ImportOptions& options, const Dataset& dataset, std::ostream& err) {
  bool failed = false;
  for (const OptionProblem& problem : CheckNamedVariables(options, dataset)) {
    err << kPrefix << (problem.error ? "" : "warning: ") << problem.message << "\n";
    // Collected and thrown after the loop, so that one run reports the remaining problems too. A
    // warning alone leaves this false and the import goes on.
    failed = failed || problem.error;
  }
  if (failed) throw UsageFailure{};
}

// Every column's codes, and which columns are imported, in the order the
// selection gives.
struct Coding {
  // Indexed like the dataset's columns, including those not imported, so one index from the list
  // below serves both.
  std::vector<VariableCodes> codes;  // one per column
  std::vector<std::size_t> imported;
  std::size_t selected = 0;
};

Coding CodeColumns(const ImportOptions& options, const Dataset& dataset, std::ostream& err) {
  Coding coding;
  coding.codes.reserve(dataset.columns.size());
  for (std::size_t k = 0; k < dataset.columns.size(); ++k) {
    const Column& column = dataset.columns[k];
    MappingRules rules;
    rules.maxCategories = options.maxCategories;
    rules.bands = options.bands;
    rules.missing = options.missing;
    // Null when no order was given for this column.
    rules.order = OrderOf(options, column.name);
    coding.codes.push_back(MapCodes(column, dataset.caseCount, rules));
    const VariableCodes& variable = coding.codes.back();
    if (column.selected) ++coding.selected;
    if (rules.order != nullptr && column.selected && !column.textual) {
      err << kPrefix << "warning: --order " << column.name << " ignored: its values are numbers\n";
    }
    for (const std::string& warning : variable.warnings) {
      err << kPrefix << "warning: " << column.name << " " << warning << "\n";
    }
    if (variable.outcome == Outcome::kImported) {
      coding.imported.push_back(k);
      // Tested first and joined by else, so that a constant column, which also has too few
      // categories, gets one warning and not two.
      if (variable.constant) {
        err << kPrefix << "warning: " << column.name
            << " is constant (one value only): merovant can form no scale with it\n";
      } else if (variable.fewCategories) {
        err << kPrefix << "warning: " << column.name
            << " has only two categories: a three-step scale needs three, so merovant retains "
               "none of its pairs\n";
      }
    } else if (variable.outcome == Outcome::kSkipped) {
      err << kPrefix << "skipped " << column.name << ": " << variable.reason << "\n";
    }
  }
  // Must be stable: columns of equal rank keep their order in the file. Selecting "b" first and
  // then everything by label gives b, a, c from the columns a, b, c.
  std::stable_sort(coding.imported.begin(), coding.imported.end(),
                   [&](std::size_t a, std::size_t b) {
                     const Column& x = dataset.columns[a];
                     const Column& y = dataset.columns[b];
                     return SelectionRank(options, x.name, x.label) <
                            SelectionRank(options, y.name, y.label);
                   });
  return coding;
}

void CheckHasCases(const Dataset& dataset) {
  if (dataset.caseCount == 0) throw ImportError("no usable variable: the file has no cases");
}

void CheckEnoughVariables(const Dataset& dataset, const Coding& coding) {
  // Comes before the check below, which reads the first imported column for its message when there
  // are fewer than two.
  if (coding.imported.empty()) {
    throw ImportError(coding.selected == 0 ? "no usable variable: none is selected"
                                           : "no usable variable: every selected one is skipped");
  }
  // merovant scales pairs of variables.
  if (coding.imported.size() < 2) {
    throw ImportError("at least two variables are needed, and only " +
                      dataset.columns[coding.imported[0]].name + " is usable");
  }
}

// The imported variables with their names; `names` gets one entry per
// column, empty for those not imported.
std::vector<ImportedVariable> NameVariables(const ImportOptions& options, const Dataset& dataset,
                                            const Coding& coding, std::vector<std::string>* names,
                                            std::ostream& err) {
  // Collected in import order, so that the numbering of short names follows the selection: with
  // "c,a" selected, c gets the first name.
  std::vector<std::string> originals;
  for (std::size_t k : coding.imported) originals.push_back(dataset.columns[k].name);
  NamingResult naming = AssignNames(originals, options.names);
  for (const std::string& warning : naming.warnings) {
    err << kPrefix << "warning: " << warning << "\n";
  }
  names->assign(dataset.columns.size(), "");
  std::vector<ImportedVariable> variables;
  for (std::size_t j = 0; j < coding.imported.size(); ++j) {
    std::size_t k = coding.imported[j];
    (*names)[k] = naming.names[j];
    // Keeps pointers into the dataset and the coding. Both must outlive the result, and their
    // vectors must not grow or be reordered meanwhile.
    variables.push_back({naming.names[j], &dataset.columns[k], &coding.codes[k]});
  }
  return variables;
}

void WriteFiles(const ImportOptions& options, const Dataset& dataset, const Coding& coding,
                const std::vector<ImportedVariable>& variables,
                const std::vector<std::string>& names, text::StagingDir* staging,
                text::ProgressLine* progress) {
  for (std::size_t j = 0; j < variables.size(); ++j) {
    const ImportedVariable& variable = variables[j];
    staging->Write("KARTE" + variable.name,
                   CaseFileText(*variable.column, *variable.codes, dataset.caseCount));
    progress->ShowCount("writing", static_cast<std::int64_t>(j + 1),
                        static_cast<std::int64_t>(variables.size()), "case files");
  }
  staging->Write("VARS.TXT", VariableListText(variables));
  staging->Write("answers.txt", AnswersText(variables.size(), dataset.caseCount));
  staging->Write("LABELS.TXT", LabelsText(variables));
  // Gets the whole set of columns with names that are empty for those not imported, so that
  // skipped variables are listed too.
  staging->Write("CODEBOOK.csv",
                 CodebookText(dataset.columns, coding.codes, names, options.codebook));
  // Last on purpose: a failure in a write above leaves OUTDIR without any of the new files.
  staging->Commit();
  progress->Clear();
}

// The format comes from the input's extension, which standard input does
// not have; a named pipe with one is read like a file.
bool RefusedStandardInput(const ImportOptions& options, std::ostream& err) {
  if (options.input != "-") return false;
  err << kPrefix
      << "-: standard input is not read, since the input's extension tells its format; give "
         "a file, or a named pipe with the extension (mkfifo survey.sav; cat data > survey.sav "
         "& merovant-import survey.sav OUTDIR)\n";
  return true;
}

int Import(const ImportOptions& given, std::ostream& err, text::Platform& platform) {
  if (RefusedStandardInput(given, err)) return 2;
  // Filled by ReadInput once the input is open, so it may be dereferenced only after that call has
  // returned.
  std::optional<text::ProgressLine> line;
  try {
    const ImportOptions options = WithOrderFiles(given, platform);
    // The staging directory comes first, so that an OUTDIR that cannot
    // take the files is refused before a large input is read.
    std::unique_ptr<text::StagingDir> staging = About(options.outDir, [&options, &platform] {
      text::CheckOutputDir(options.outDir, kStagingMark, platform);
      return std::make_unique<text::StagingDir>(options.outDir, kStagingMark, platform);
    });
    Dataset dataset = ReadInput(options, platform, &line);
    text::ProgressLine& progress = *line;
    // Runs before the options change the columns, so a misspelled name stops the import before
    // anything is applied.
    CheckOptionNames(options, dataset, err);
    ApplyOptionsToColumns(options, &dataset, err);
    // Before the coding, so that a file with a header alone gets this one message instead of
    // remarks about its columns.
    About(options.input, [&dataset] { CheckHasCases(dataset); });
    Coding coding = CodeColumns(options, dataset, err);
    std::vector<std::string> names;
    std::vector<ImportedVariable> variables = About(options.input, [&] {
      CheckEnoughVariables(dataset, coding);
      return NameVariables(options, dataset, coding, &names, err);
    });
    About(options.outDir, [&] {
      try {
        WriteFiles(options, dataset, coding, variables, names, staging.get(), &progress);
      } catch (...) {
        // Clears the line while the failure is on its way to About, so that the message printed
        // below starts on a clean line.
        progress.Clear();
        throw;
      }
    });
    err << kPrefix << variables.size() << " of " << dataset.columns.size() << " variables, "
        << dataset.caseCount << " cases, written to " << options.outDir << "\n";
    return 0;
  } catch (const StepFailure& failure) {
    err << kPrefix << failure.subject << ": " << failure.reason << "\n";
    return 1;
  } catch (const UsageFailure&) {
    // Nothing is printed here, as CheckOptionNames has already told its problems.
    return 2;
  }
}

}  // namespace

int RunImport(const ImportOptions& options, std::ostream& err, text::Platform& platform) {
  try {
    // Catches what the steps let through: memory that runs out after the reading, for instance
    // while coding, is blamed on the input, and a filesystem_error on OUTDIR. Both end with 1,
    // like other failed steps.
    return Import(options, err, platform);
  } catch (const std::bad_alloc&) {
    err << kPrefix << options.input << ": too large to hold in memory\n";
    return 1;
  } catch (const std::filesystem::filesystem_error& error) {
    err << kPrefix << options.outDir << ": " << error.code().message() << "\n";
    return 1;
  }
}

}  // namespace survey_import
