// The CSV tables of merovant-report: one header row, CR LF line ends,
// fields quoted where they hold the separator, a quote, a line break or
// outer blanks. The spreadsheet flavour starts with a UTF-8 byte order
// mark, separates by ";" and writes decimal commas.
#ifndef REPORT_CSV_TABLE_H_
#define REPORT_CSV_TABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

class CsvTable {
 public:
  explicit CsvTable(bool spreadsheet) : spreadsheet_(spreadsheet) {
    if (spreadsheet_) text_ = "\xEF\xBB\xBF";
  }

  void Row(const std::vector<std::string>& fields);
  // A number text ("2.5", "-.5000") in the flavour's decimal mark.
  std::string Decimal(std::string_view number) const;

  const std::string& text() const { return text_; }
  // The rows so far, taken out, for a table written as it grows.
  std::string Take() { return std::exchange(text_, std::string()); }

 private:
  bool spreadsheet_;
  std::string text_;
};

// The shortest text that reads back as the same float ("6", "0.4472136").
std::string ShortestText(float value);
std::string IntegerText(std::int64_t value);

}  // namespace report

#endif  // REPORT_CSV_TABLE_H_
