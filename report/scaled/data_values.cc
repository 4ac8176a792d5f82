/*
 * Turns the codes of a variable's scales into the values that stand for them in the user's data,
 * and words the labels of the new variables. DataVariableOf looks the variable up in the codebook,
 * classifies the original values through ValueOf and keeps values and captions parallel to the
 * scale codes; StepLabel relies on that to join captions by index. CutText and ValidUtf8 fit texts
 * to the limits of an output format.
 */
#include "report/scaled/data_values.h"

#include <charconv>

#include "report/variable_names.h"
#include "text/utf8.h"

namespace report {

namespace {

// The whole text must parse: from_chars takes neither leading blanks nor a plus sign, and "3 4"
// stops early at the blank. A number too large for a double fails as well and so counts as text.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Tries number, band, tag and text in this order. "0.5..1.5" is no number, since parsing stops
// before its end; it splits at the first ".." into low "0.5" and high "1.5". The number's original
// spelling is kept, not a converted double.
DataValue ValueOf(const std::string& text) {
  DataValue value;
  if (IsNumber(text)) {
    value.kind = ValueKind::kNumber;
    value.number = text;
    return value;
  }
  const std::size_t dots = text.find("..");
  if (dots != std::string::npos && IsNumber(text.substr(0, dots)) &&
      IsNumber(text.substr(dots + 2))) {
    value.kind = ValueKind::kRange;
    value.low = text.substr(0, dots);
    value.high = text.substr(dots + 2);
    return value;
  }
  if (text.size() == 2 && text[0] == '.' &&
      ((text[1] >= 'a' && text[1] <= 'z') || (text[1] >= 'A' && text[1] <= 'Z') || text[1] == '_')) {
    value.kind = ValueKind::kTagged;
    value.tag = text[1];
    return value;
  }
  value.kind = ValueKind::kText;
  value.text = text;
  return value;
}

}  // namespace

DataVariable DataVariableOf(const ReportModel& model, const VariableScales& scales) {
  DataVariable data;
  const CodebookVariable* entry = model.codebook ? model.codebook->Find(scales.name) : nullptr;
  data.name = entry != nullptr ? OriginalName(model, scales.name) : scales.name;
  // Each path through the loop pushes one value and one caption, which keeps both vectors parallel
  // to scales.codes.
  for (const ScaleCode& code : scales.codes) {
    std::string caption = std::to_string(code.code);
    if (entry == nullptr) {
      DataValue value;
      value.number = caption;
      data.values.push_back(value);
      data.captions.push_back(caption);
      continue;
    }
    const CodebookCode* known = entry->FindCode(code.code);
    if (known == nullptr) {
      data.values.push_back(std::nullopt);
      data.captions.push_back(caption);
      continue;
    }
    DataValue value = ValueOf(known->value);
    if (value.kind == ValueKind::kText) data.textual = true;
    data.values.push_back(value);
    caption = known->value;
    if (!known->valueLabel.empty()) caption += ": " + known->valueLabel;
    data.captions.push_back(caption);
  }
  // In a text variable every value is a text, digits included.
  if (data.textual) {
    // A second pass is needed because the text that makes the variable textual may come after
    // codes already stored as numbers. `entry` is not null here, as `textual` is set only with a
    // codebook entry, and a stored value means that FindCode found its code before. Codes without
    // a value stay empty.
    for (std::size_t k = 0; k < data.values.size(); ++k) {
      std::optional<DataValue>& value = data.values[k];
      if (value && value->kind != ValueKind::kText) {
        const CodebookCode* known = entry->FindCode(scales.codes[k].code);
        value->kind = ValueKind::kText;
        value->text = known->value;
      }
    }
  }
  return data;
}

std::string StepLabel(const DataVariable& data, const VariableScales& scales, int scale, int value) {
  std::string label;
  for (std::size_t k = 0; k < scales.codes.size(); ++k) {
    const ScaleCode& code = scales.codes[k];
    // `scale` is an index from 0 into the code's values. With codes 4 and .a both on step 0, the
    // label becomes the two captions joined by a comma; a step that no code has gives an empty
    // label.
    if (code.values[static_cast<std::size_t>(scale)] != value) continue;
    if (!label.empty()) label += ", ";
    label += data.captions[k];
  }
  return label;
}

std::string NewVariableLabel(const ReportModel& model, const PairScales& pair,
                             const VariableScales& scales, int scale) {
  const std::string nameI = OriginalName(model, pair.pair->nameI);
  const std::string nameJ = OriginalName(model, pair.pair->nameJ);
  return nameI + " x " + nameJ + ": " + ScaleWord(scale) + " scale of " +
         OriginalName(model, scales.name) + " (pass " +
         std::to_string(scales.passes[static_cast<std::size_t>(scale)]) + ")";
}

std::string CutText(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // Three bytes are reserved for the dots. With a limit of 10, a text of 12 bytes is cut at byte
  // 7; if that byte continues a two-byte character begun at 6, the cut moves to 6 and the whole
  // character goes.
  std::size_t end = limit >= 3 ? limit - 3 : 0;
  // Back to the start of a UTF-8 character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

std::string ValidUtf8(const std::string& text) {
  std::string out;
  std::size_t k = 0;
  while (k < text.size()) {
    const std::size_t length = text::Utf8SequenceLength(text, k);
    if (length > 0) {
      out.append(text, k, length);
      k += length;
    } else {
      // One "?" replaces one byte and the scan resumes at the next, so a valid character right
      // after a broken byte survives.
      out += '?';
      ++k;
    }
  }
  return out;
}

}  // namespace report
