/*
 * Turns the command-line words into ImportOptions and answers later questions about which
 * variables are selected and what was set for them. ParseCommandLine hands text::ReadOptions a
 * table of rules; each rule writes straight into the options it was built over and returns an
 * empty string, or the message that refuses the value. Settings for single variables are stored
 * under the name passed through Lower, so each lookup must pass its name through Lower too.
 */
#include "import/options.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "text/text_ops.h"

namespace survey_import {

namespace {

// Strips spaces only; tabs stay. The result points into the caller's characters and must not
// outlive them.
std::string_view Trimmed(std::string_view item) {
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return item;
}

// Empty items are dropped: "8,, 9," gives "8" and "9", and an empty list gives none. There is no
// quoting, so an item cannot contain the separator.
std::vector<std::string> SplitList(std::string_view list, char separator = ',') {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The last item sets `start` to size() + 1, which ends the loop. After a trailing separator
  // `start` equals size(), still valid for substr, and that round yields an empty item that is
  // dropped.
  while (start <= list.size()) {
    std::size_t comma = list.find(separator, start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string_view item = Trimmed(list.substr(start, comma - start));
    if (!item.empty()) items.emplace_back(item);
    start = comma + 1;
  }
  return items;
}

std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping short of the end refuses "12x", and a number too large for 64 bits is refused through
  // `ec`. from_chars skips no spaces and takes no plus sign, so " 5" and "+5" are refused as well.
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = text::AsciiLower(c);
  return lower;
}

// "8,9,-1" for every variable, "q1=9;q2=8,9" per variable, or both.
std::optional<std::string> AddMissingValues(std::string_view value, ImportOptions* options) {
  // Splits at ";" first and at "," inside each part: "q1=9;q2=8,9;-1" stores 9 for q1, 8 and 9 for
  // q2, and -1 for every variable.
  for (const std::string& part : SplitList(value, ';')) {
    std::size_t equals = part.find('=');
    if (equals == std::string::npos) {
      for (std::string& item : SplitList(part)) options->missingValues.push_back(std::move(item));
      continue;
    }
    std::string name(Trimmed(std::string_view(part).substr(0, equals)));
    if (name.empty()) return "--missing-values needs a variable name before '=' in '" + part + "'";
    // Creates the list at the first mention and extends it at later ones, so repeating the option
    // adds values instead of replacing them.
    std::vector<std::string>& list = options->missingValuesOf[Lower(name)];
    for (std::string& item : SplitList(part.substr(equals + 1))) list.push_back(std::move(item));
  }
  return std::nullopt;
}

// NAME=TEXT,TEXT,... or NAME=@FILE.
std::optional<std::string> AddOrder(std::string_view value, ImportOptions* options) {
  std::size_t equals = value.find('=');
  // Without an equals sign the name is cut to nothing; the next test refuses both that and a name
  // left blank before the sign.
  std::string name(Trimmed(value.substr(0, equals == std::string_view::npos ? 0 : equals)));
  if (equals == std::string_view::npos || name.empty()) {
    return "--order is NAME=TEXT,TEXT,... or NAME=@FILE, not '" + std::string(value) + "'";
  }
  TextOrder order;
  std::string_view rest = Trimmed(value.substr(equals + 1));
  // A leading "@" decides for a file, so a list given directly cannot begin with a text that
  // starts with "@". Only the file name is kept here; the file is not opened.
  if (!rest.empty() && rest.front() == '@') {
    order.file = std::string(rest.substr(1));
    if (order.file.empty()) return "--order " + name + "=@ needs a file name";
  } else {
    order.texts = SplitList(rest);
    if (order.texts.empty()) return "--order " + name + " needs at least one text";
  }
  // Replaces an earlier order for the same variable: the last --order wins, whereas
  // --missing-values accumulates.
  options->orders[Lower(name)] = std::move(order);
  return std::nullopt;
}

// The options' rules by kind of value; each checks the value as it is read.
text::OptionRule ListOption(const char* name, std::vector<std::string>* list) {
  // Captures the bare pointer, so the list must outlive the rule. Repeated options append, and a
  // value without any items, such as ",", is accepted and adds nothing.
  return {name, true, [list](const std::string& value) {
            for (std::string& item : SplitList(value)) list->push_back(std::move(item));
            return std::string();
          }};
}

// A whole number from `low` to `high`, which `wanted` says in words.
template <typename Number>
text::OptionRule NumberOption(const char* name, Number* target, std::int64_t low,
                              std::int64_t high, const char* wanted) {
  // Captures by copy, but the copied `target` still points at the option field, so the assignment
  // reaches it.
  return {name, true, [=](const std::string& value) {
            auto number = WholeNumber(value);
            // The range is tested on the 64-bit number before the cast, so a huge value is refused
            // and not cut down. This holds as long as `low` and `high` themselves fit in Number.
            if (!number || *number < low || *number > high) {
              return std::string(name) + " needs " + wanted + ", not '" + value + "'";
            }
            *target = static_cast<Number>(*number);
            return std::string();
          }};
}

// The two words are compared exactly, so "Drop" is refused where "drop" is meant. The target keeps
// its default unless one of them is given.
template <typename Choice>
text::OptionRule ChoiceOption(const char* name, Choice* target, const char* first,
                              Choice firstValue, const char* second, Choice secondValue) {
  return {name, true, [=](const std::string& value) {
            if (value == first) {
              *target = firstValue;
            } else if (value == second) {
              *target = secondValue;
            } else {
              return std::string(name) + " is " + first + " or " + second + ", not '" + value +
                     "'";
            }
            return std::string();
          }};
}

// Unlike the list options this one overwrites, so the last value given counts. Spaces are not
// trimmed.
text::OptionRule NameOption(const char* name, std::string* target, const char* ifEmpty) {
  return {name, true, [=](const std::string& value) {
            if (value.empty()) return std::string(ifEmpty);
            *target = value;
            return std::string();
          }};
}

// A tab may come as the word, as a backslash and a "t", or as the character itself. The double
// quote and the line ends are refused because CSV needs them for quoting and for ending rows. Size
// 1 means one byte, so a character that takes several bytes in UTF-8 is refused too.
std::string TakeSeparator(char* separator, const std::string& value) {
  if (value == "tab" || value == "\\t" || value == "\t") {
    *separator = '\t';
  } else if (value.size() == 1 && value != "\"" && value != "\r" && value != "\n") {
    *separator = value[0];
  } else {
    return "--separator is one character (or 'tab'), not '" + value + "'";
  }
  return {};
}

// The rules hold pointers and references into `o`, so it must neither move nor be destroyed while
// they are in use.
std::vector<text::OptionRule> Rules(ImportOptions& o) {
  std::vector<text::OptionRule> rules = {
      ListOption("--select", &o.select),
      ListOption("--select-label", &o.selectLabel),
      ListOption("--exclude", &o.exclude),
      // Codes run from 0 to 999 in merovant's tables.
      NumberOption("--max-categories", &o.maxCategories, 1, 999, "a whole number from 1 to 999"),
      NumberOption("--bands", &o.bands, 2, 999, "a whole number from 2 to 999"),
      ChoiceOption("--missing", &o.missing, "special", MissingRule::kSpecial, "drop",
                   MissingRule::kDrop),
      ChoiceOption("--names", &o.names, "short", NameRule::kShort, "original",
                   NameRule::kOriginal),
      NumberOption("--cases", &o.maxCases, 1, INT64_MAX, "a whole number of at least 1"),
      {"--separator", true,
       [&o](const std::string& value) { return TakeSeparator(&o.separator, value); }},
      {"--decimal-comma", false,
       [&o](const std::string&) {
         o.decimalComma = true;
         return std::string();
       }},
      NameOption("--encoding", &o.encoding, "--encoding needs the name of an encoding, e.g. latin1"),
      {"--missing-values", true,
       [&o](const std::string& value) { return AddMissingValues(value, &o).value_or(""); }},
      {"--order", true, [&o](const std::string& value) { return AddOrder(value, &o).value_or(""); }},
      NameOption("--weight", &o.weight, "--weight needs a variable name"),
      ChoiceOption("--codebook", &o.codebook, "csv", CodebookFlavour::kCsv, "spreadsheet",
                   CodebookFlavour::kSpreadsheet),
  };
  // These rules write to o.progress and join the same table, so they are read in the same pass as
  // the import options.
  for (text::OptionRule& rule : text::ProgressOptions(&o.progress)) rules.push_back(rule);
  return rules;
}

const char kSynopsis[] =
    "Usage: merovant-import [options] INPUT OUTDIR\n"
    "       merovant-import --help | --version\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  std::vector<std::string> operands;
  // The rules fill result.options while the argument is worked out, before Take is entered. Words
  // that are not options are gathered as they come and counted only afterwards.
  result.Take(text::ReadOptions(args, Rules(result.options), [&operands](const std::string& word) {
    operands.push_back(word);
    return std::string();
  }));
  // Leaves before the operands are looked at, so that a request for help is not refused for lack
  // of INPUT and OUTDIR.
  if (result.action != CommandAction::kRun) return result;
  // With three or more operands the message names the first one too many, operands[2].
  if (operands.size() != 2) {
    return result.Refuse(operands.size() < 2
                             ? "INPUT and OUTDIR are needed"
                             : "only INPUT and OUTDIR are taken, not '" + operands[2] + "'");
  }
  if (operands[0].empty()) return result.Refuse("INPUT is an empty name");
  if (operands[1].empty()) return result.Refuse("OUTDIR is an empty name");
  result.options.input = operands[0];
  result.options.outDir = operands[1];
  return result;
}

text::ProgramTexts Texts() { return {"merovant-import", kSynopsis, "the options and the codes"}; }

std::string UsageText() {
  // Option names, choices and limits are written out by hand here and not taken from Rules, so a
  // change there has to be repeated in this text.
  return std::string(kSynopsis) +
         "\n"
         "Turns a survey file into case files for merovant: one KARTE<name> per variable,\n"
         "the variable list VARS.TXT, the answers answers.txt, the label text LABELS.TXT\n"
         "for quillon and CODEBOOK.csv. INPUT is read by its extension: .sav, .zsav, .por,\n"
         ".dta, .sas7bdat, .xpt, .csv or .tsv (with a header row); a named pipe with the\n"
         "extension is read too, standard input (-) is not.\n"
         "OUTDIR must not exist or be empty; it is written completely or not at all.\n"
         "\n"
         "Selection\n"
         "  --select NAMES        import only these variables, in this order (comma list,\n"
         "                        * patterns)\n"
         "  --select-label TEXTS  import the variables whose label matches (* patterns)\n"
         "  --exclude NAMES       leave these variables out (comma list, * patterns)\n"
         "  --cases N             read only the first N cases\n"
         "  --weight NAME         the weight variable (SPSS files name theirs)\n"
         "Coding\n"
         "  --max-categories K    skip variables with more than K values (default 20)\n"
         "  --bands K             cut numeric variables and dates with more values into K\n"
         "                        quantile bands instead of skipping them\n"
         "  --missing special|drop  missing values as special codes above the top code\n"
         "                        (default) or as no answer\n"
         "  --missing-values LIST declare values missing: 8,9,-1 in every variable,\n"
         "                        q1=9;q2=8,9 per variable\n"
         "  --order NAME=TEXTS    the order of a variable's text answers, a comma list\n"
         "                        (NAME=\"disagree,neutral,agree\") or NAME=@FILE, a CSV\n"
         "                        file of code,text rows\n"
         "CSV\n"
         "  --separator C         the field separator (default: the one of , ; or tab\n"
         "                        found most often outside quotes in the header row)\n"
         "  --decimal-comma       numbers are written 1,5 (taken on their own in columns\n"
         "                        of a ;-separated file)\n"
         "  --encoding NAME       the input's character encoding (latin1, windows-1252,\n"
         "                        UTF-16, ...); CSV is UTF-8 otherwise, UTF-16 with a byte\n"
         "                        order mark is recognised; for old SPSS and Stata files\n"
         "                        it names what their header does not say\n"
         "Output\n"
         "  --names short|original  two-character names (default) or the input's names\n"
         "  --codebook csv|spreadsheet  a plain CSV codebook (default) or one with a byte\n"
         "                        order mark and ; for spreadsheet programs\n"
         "  --progress            say how far the reading and writing are on standard\n"
         "                        error even when it is not a terminal (plain lines); on\n"
         "                        a terminal the line is shown for inputs of 4 MiB and more\n"
         "  --no-progress         never\n"
         "  --help, --version\n"
         "\n"
         "Codes\n"
         "  Whole numbers 0 to 998 keep their value; any other set of values is numbered\n"
         "  1..k in ascending order (texts: numbers first in numeric order, then the other\n"
         "  texts in byte order, or as --order gives). Missing values (SPSS user missing,\n"
         "  Stata and SAS tagged missing, declared ones) get the codes just above the top\n"
         "  code. An empty line is no answer: system missing, empty text, NA or '.' in\n"
         "  CSV. A variable needs at least one value that is not missing; dates, times\n"
         "  and the weight are not categories and are skipped (dates may be banded).\n"
         "  At least two variables must be left for merovant.\n"
         "\n"
         "Exit codes\n"
         "  0  imported        1  bad input or output, nothing written\n"
         "  2  bad command line\n";
}

// The whole name has to match, and "*" stands for any run of characters, even none. For "q*1" and
// "q11" the star first takes nothing and "1" meets the first 1; the pattern is then used up with a
// character left, so the star takes that 1 and the second one matches.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Greedy matching with one backtrack point: the last "*" seen.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // Tested before the plain comparison, so a "*" in the pattern is a wildcard even where the
    // name has a "*" too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && text::AsciiLower(pattern[p]) == text::AsciiLower(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last star take one more character and retries from just after it. Earlier stars
      // need no retry, since their shortest match leaves the most of the name for the rest.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up by now, so anything left in the pattern besides stars is a mismatch.
  return p == pattern.size();
}

// --select and --select-label add up: matching either is enough. --exclude comes last and wins
// over both.
bool IsSelected(const ImportOptions& options, std::string_view name, std::string_view label) {
  // With neither list given, everything starts as selected and only --exclude can take a variable
  // out.
  bool selected = options.select.empty() && options.selectLabel.empty();
  for (const std::string& pattern : options.select) {
    if (MatchesPattern(pattern, name)) selected = true;
  }
  for (const std::string& pattern : options.selectLabel) {
    if (MatchesPattern(pattern, label)) selected = true;
  }
  for (const std::string& pattern : options.exclude) {
    if (MatchesPattern(pattern, name)) selected = false;
  }
  return selected;
}

// The first matching pattern decides, and name patterns come before label patterns: with two
// --select patterns, the first --select-label pattern has rank 2. Variables caught by the same
// pattern share a rank, so only a stable sort by it keeps their input order.
std::size_t SelectionRank(const ImportOptions& options, std::string_view name,
                          std::string_view label) {
  for (std::size_t k = 0; k < options.select.size(); ++k) {
    if (MatchesPattern(options.select[k], name)) return k;
  }
  for (std::size_t k = 0; k < options.selectLabel.size(); ++k) {
    if (MatchesPattern(options.selectLabel[k], label)) return options.select.size() + k;
  }
  // Reached when nothing matches, as when no selection was given and all ranks are equal. It
  // equals the rank of the first pattern, so the rank does not tell whether a variable is
  // selected; IsSelected does.
  return 0;
}

// Values for every variable come first, then those for this one; a value declared both ways
// appears twice.
std::vector<std::string> DeclaredMissing(const ImportOptions& options, std::string_view name) {
  std::vector<std::string> values = options.missingValues;
  auto it = options.missingValuesOf.find(Lower(name));
  if (it != options.missingValuesOf.end()) {
    values.insert(values.end(), it->second.begin(), it->second.end());
  }
  return values;
}

// Null means that no order was given for the variable. Otherwise the pointer leads into `options`,
// which must outlive its use.
const TextOrder* OrderOf(const ImportOptions& options, std::string_view name) {
  auto it = options.orders.find(Lower(name));
  return it == options.orders.end() ? nullptr : &it->second;
}

}  // namespace survey_import
