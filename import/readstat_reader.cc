#include "import/readstat_reader.h"

#include <readstat.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "import/errors.h"

namespace survey_import {

namespace {

struct ReadContext {
  const ImportOptions* options = nullptr;
  Progress* progress = nullptr;
  // A deque, so that builders keep pointing at their columns while
  // variables are still being added.
  std::deque<Column> columns;
  std::vector<std::unique_ptr<ColumnBuilder>> builders;  // null: not selected
  std::vector<std::string> labelSetOf;
  std::map<std::string, ValueLabels> labelSets;
  std::int64_t declaredRows = -1;  // -1: the file does not say
  std::int64_t casesSeen = 0;
  std::string errorText;
};

std::string TrimTrailingBlanks(const char* text) {
  std::string result = text == nullptr ? "" : text;
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

int OnMetadata(readstat_metadata_t* metadata, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  context->declaredRows = readstat_get_row_count(metadata);
  return READSTAT_HANDLER_OK;
}

int OnVariable(int index, readstat_variable_t* variable, const char* valLabels, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  auto slot = static_cast<std::size_t>(index);
  if (context->columns.size() <= slot) {
    context->columns.resize(slot + 1);
    context->builders.resize(slot + 1);
    context->labelSetOf.resize(slot + 1);
  }
  Column& column = context->columns[slot];
  const char* name = readstat_variable_get_name(variable);
  const char* label = readstat_variable_get_label(variable);
  column.name = name == nullptr ? "" : name;
  column.label = label == nullptr ? "" : label;
  column.textual = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
  column.selected = IsSelected(*context->options, column.name);
  context->labelSetOf[slot] = valLabels == nullptr ? "" : valLabels;
  if (!column.selected) return READSTAT_HANDLER_SKIP_VARIABLE;
  if (context->declaredRows > 0) {
    std::int64_t expected = context->declaredRows;
    if (context->options->maxCases > 0 && context->options->maxCases < expected) {
      expected = context->options->maxCases;
    }
    column.cells.reserve(static_cast<std::size_t>(expected));
  }
  context->builders[slot] = std::make_unique<ColumnBuilder>(&column);
  return READSTAT_HANDLER_OK;
}

int OnValue(int obsIndex, readstat_variable_t* variable, readstat_value_t value, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  auto slot = static_cast<std::size_t>(readstat_variable_get_index(variable));
  if (slot >= context->builders.size() || !context->builders[slot]) return READSTAT_HANDLER_OK;
  ColumnBuilder& builder = *context->builders[slot];
  // Cells are appended; a case that a format leaves out gets no value.
  builder.PadTo(obsIndex);
  if (obsIndex + 1 > context->casesSeen) context->casesSeen = obsIndex + 1;
  if (readstat_value_is_tagged_missing(value)) {
    builder.AddTagged(readstat_value_tag(value));
  } else if (readstat_value_is_system_missing(value)) {
    builder.AddMissing();
  } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    const char* text = readstat_string_value(value);
    builder.AddText(text == nullptr ? "" : text,
                    readstat_value_is_defined_missing(value, variable) != 0);
  } else {
    builder.AddNumber(readstat_double_value(value),
                      readstat_value_is_defined_missing(value, variable) != 0);
  }
  return READSTAT_HANDLER_OK;
}

int OnValueLabel(const char* valLabels, readstat_value_t value, const char* label, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  ValueLabels& labels = context->labelSets[valLabels == nullptr ? "" : valLabels];
  std::string text = label == nullptr ? "" : label;
  if (readstat_value_is_tagged_missing(value)) {
    labels.tags[readstat_value_tag(value)] = text;
  } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
    labels.texts[TrimTrailingBlanks(readstat_string_value(value))] = text;
  } else if (!readstat_value_is_system_missing(value)) {
    double key = readstat_double_value(value);
    if (!std::isnan(key)) labels.numbers[key == 0.0 ? 0.0 : key] = text;
  }
  return READSTAT_HANDLER_OK;
}

void OnError(const char* message, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  if (message == nullptr) return;
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!context->errorText.empty()) context->errorText += "; ";
  context->errorText += text;
}

int OnProgress(double fraction, void* data) {
  auto* context = static_cast<ReadContext*>(data);
  if (context->progress != nullptr) context->progress->Reading(fraction);
  return READSTAT_HANDLER_OK;
}

// "an SPSS file", "a Stata file", ...
const char* FormatName(InputFormat format) {
  switch (format) {
    case InputFormat::kSav:
      return "an SPSS file";
    case InputFormat::kPor:
      return "an SPSS portable file";
    case InputFormat::kDta:
      return "a Stata file";
    case InputFormat::kSas7bdat:
      return "a SAS file";
    default:
      return "a survey file";
  }
}

struct ParserDeleter {
  void operator()(readstat_parser_t* parser) const { readstat_parser_free(parser); }
};

}  // namespace

Dataset ReadStatFile(const std::string& path, InputFormat format, const ImportOptions& options,
                     Progress* progress) {
  ReadContext context;
  context.options = &options;
  context.progress = progress;
  std::unique_ptr<readstat_parser_t, ParserDeleter> parser(readstat_parser_init());
  if (!parser) throw ImportError("out of memory");
  readstat_set_metadata_handler(parser.get(), OnMetadata);
  readstat_set_variable_handler(parser.get(), OnVariable);
  readstat_set_value_handler(parser.get(), OnValue);
  readstat_set_value_label_handler(parser.get(), OnValueLabel);
  readstat_set_error_handler(parser.get(), OnError);
  readstat_set_progress_handler(parser.get(), OnProgress);
  if (options.maxCases > 0) {
    readstat_set_row_limit(parser.get(), static_cast<long>(options.maxCases));
  }

  readstat_error_t error = READSTAT_OK;
  switch (format) {
    case InputFormat::kSav:
      error = readstat_parse_sav(parser.get(), path.c_str(), &context);
      break;
    case InputFormat::kPor:
      error = readstat_parse_por(parser.get(), path.c_str(), &context);
      break;
    case InputFormat::kDta:
      error = readstat_parse_dta(parser.get(), path.c_str(), &context);
      break;
    case InputFormat::kSas7bdat:
      error = readstat_parse_sas7bdat(parser.get(), path.c_str(), &context);
      break;
    default:
      throw ImportError("not a ReadStat format");
  }
  if (error != READSTAT_OK) {
    std::string reason = std::string("cannot be read as ") + FormatName(format) + ": " +
                         readstat_error_message(error);
    if (!context.errorText.empty()) reason += " (" + context.errorText + ")";
    throw ImportError(reason);
  }
  if (context.columns.empty()) {
    throw ImportError(std::string("cannot be read as ") + FormatName(format) +
                      ": it has no variables");
  }

  std::int64_t expected = context.declaredRows;
  if (expected >= 0 && options.maxCases > 0 && options.maxCases < expected) {
    expected = options.maxCases;
  }
  bool anySelected = false;
  for (const auto& builder : context.builders) anySelected = anySelected || builder != nullptr;
  // Without a selected variable no value is delivered, so only the header
  // knows the number of cases.
  std::int64_t cases = anySelected ? context.casesSeen : std::max<std::int64_t>(expected, 0);
  if (anySelected && expected >= 0 && cases < expected) {
    throw ImportError(std::string("cannot be read as ") + FormatName(format) + ": it ends after " +
                      std::to_string(cases) + " of its " + std::to_string(expected) + " cases");
  }

  Dataset dataset;
  dataset.caseCount = cases;
  dataset.columns.reserve(context.columns.size());
  for (std::size_t k = 0; k < context.columns.size(); ++k) {
    if (context.builders[k]) context.builders[k]->PadTo(cases);
  }
  context.builders.clear();
  for (std::size_t k = 0; k < context.columns.size(); ++k) {
    Column& column = context.columns[k];
    auto labels = context.labelSets.find(context.labelSetOf[k]);
    if (!context.labelSetOf[k].empty() && labels != context.labelSets.end()) {
      AttachValueLabels(labels->second, &column);
    }
    dataset.columns.push_back(std::move(column));
  }
  return dataset;
}

}  // namespace survey_import
