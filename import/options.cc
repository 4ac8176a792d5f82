#include "import/options.h"

#include <charconv>
#include <optional>

#include "text/text_ops.h"

namespace survey_import {

namespace {

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = list.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
    start = comma + 1;
  }
  return items;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  ImportOptions& options = result.options;
  std::vector<std::string> operands;
  auto fail = [&result](std::string message) {
    result.action = CommandAction::kUsageError;
    result.error = std::move(message);
    return result;
  };
  bool optionsEnded = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help") {
      result.action = CommandAction::kHelp;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandAction::kVersion;
      return result;
    }
    std::string name = arg;
    std::string value;
    std::size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else {
      static const char* const kWithValue[] = {"--select",  "--exclude", "--max-categories",
                                               "--bands",   "--missing", "--names",
                                               "--cases"};
      bool takesValue = false;
      for (const char* option : kWithValue) takesValue = takesValue || name == option;
      if (!takesValue) return fail("unknown option " + arg);
      if (k + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++k];
    }
    if (name == "--select") {
      for (std::string& item : SplitList(value)) options.select.push_back(std::move(item));
    } else if (name == "--exclude") {
      for (std::string& item : SplitList(value)) options.exclude.push_back(std::move(item));
    } else if (name == "--max-categories") {
      // Codes run from 0 to 999 in merovant's tables.
      auto number = WholeNumber(value);
      if (!number || *number < 1 || *number > 999) {
        return fail("--max-categories needs a whole number from 1 to 999, not '" + value + "'");
      }
      options.maxCategories = static_cast<int>(*number);
    } else if (name == "--bands") {
      auto number = WholeNumber(value);
      if (!number || *number < 2 || *number > 999) {
        return fail("--bands needs a whole number from 2 to 999, not '" + value + "'");
      }
      options.bands = static_cast<int>(*number);
    } else if (name == "--missing") {
      if (value == "special") {
        options.missing = MissingRule::kSpecial;
      } else if (value == "drop") {
        options.missing = MissingRule::kDrop;
      } else {
        return fail("--missing is special or drop, not '" + value + "'");
      }
    } else if (name == "--names") {
      if (value == "short") {
        options.names = NameRule::kShort;
      } else if (value == "original") {
        options.names = NameRule::kOriginal;
      } else {
        return fail("--names is short or original, not '" + value + "'");
      }
    } else if (name == "--cases") {
      auto number = WholeNumber(value);
      if (!number || *number < 1) {
        return fail("--cases needs a whole number of at least 1, not '" + value + "'");
      }
      options.maxCases = *number;
    } else {
      return fail("unknown option " + name);
    }
  }
  if (operands.size() != 2) {
    return fail(operands.size() < 2 ? "INPUT and OUTDIR are needed"
                                    : "only INPUT and OUTDIR are taken, not '" + operands[2] + "'");
  }
  options.input = operands[0];
  options.outDir = operands[1];
  return result;
}

std::string UsageText() {
  return "Usage: merovant-import [options] INPUT OUTDIR\n"
         "       merovant-import --help | --version\n"
         "\n"
         "Turns a survey file into case files for merovant: one KARTE<name> per variable,\n"
         "the variable list VARS.TXT, the answers answers.txt, the label text LABELS.TXT\n"
         "for quillon and CODEBOOK.csv. INPUT is read by its extension: .sav, .zsav, .por,\n"
         ".dta, .sas7bdat, .csv or .tsv (with a header row). OUTDIR must not exist or be\n"
         "empty; it is written completely or not at all.\n"
         "\n"
         "  --select NAMES        import only these variables (comma list, * patterns)\n"
         "  --exclude NAMES       leave these variables out (comma list, * patterns)\n"
         "  --max-categories K    skip variables with more than K values (default 20)\n"
         "  --bands K             cut numeric variables with more values into K quantile\n"
         "                        bands instead of skipping them\n"
         "  --missing special|drop  user-defined missing values as special codes above\n"
         "                        the top code (default) or as no answer\n"
         "  --names short|original  two-character names (default) or the input's names\n"
         "  --cases N             read only the first N cases\n"
         "  --help, --version\n";
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one backtrack point: the last "*" seen.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && text::AsciiLower(pattern[p]) == text::AsciiLower(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsSelected(const ImportOptions& options, std::string_view name) {
  bool selected = options.select.empty();
  for (const std::string& pattern : options.select) {
    if (MatchesPattern(pattern, name)) selected = true;
  }
  for (const std::string& pattern : options.exclude) {
    if (MatchesPattern(pattern, name)) selected = false;
  }
  return selected;
}

}  // namespace survey_import
