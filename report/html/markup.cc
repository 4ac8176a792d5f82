/*
 * Appends tags and escaped text to one string and keeps the names of the open elements on a stack.
 * StartTag leaves its tag unfinished, and the caller adds ">" or "/>". Open pushes a name and
 * Close pops it, while Void and Empty leave the stack alone.
 */
#include "report/html/markup.h"

#include <charconv>

#include "report/html/html_escape.h"

namespace report {

void Markup::StartTag(std::string_view tag, const Attribute* begin, const Attribute* end) {
  out_.push_back('<');
  out_.append(tag);
  for (const Attribute* a = begin; a != end; ++a) {
    out_.push_back(' ');
    out_.append(a->first);
    out_.append("=\"");
    AppendEscapedHtml(a->second, &out_);
    out_.push_back('"');
  }
}

void Markup::Open(std::string_view tag, Attributes attributes) {
  StartTag(tag, attributes.begin(), attributes.end());
  out_.push_back('>');
  // The name is copied, so the caller's view need not outlive the call.
  open_.emplace_back(tag);
}

void Markup::Open(std::string_view tag, const std::vector<Attribute>& attributes) {
  StartTag(tag, attributes.data(), attributes.data() + attributes.size());
  out_.push_back('>');
  open_.emplace_back(tag);
}

void Markup::Close() {
  // A surplus Close writes nothing.
  if (open_.empty()) return;
  out_.append("</");
  out_.append(open_.back());
  out_.push_back('>');
  open_.pop_back();
}

void Markup::Void(std::string_view tag, Attributes attributes) {
  StartTag(tag, attributes.begin(), attributes.end());
  out_.push_back('>');
}

void Markup::Empty(std::string_view tag, Attributes attributes) {
  StartTag(tag, attributes.begin(), attributes.end());
  out_.append("/>");
}

void Markup::Empty(std::string_view tag, const std::vector<Attribute>& attributes) {
  StartTag(tag, attributes.data(), attributes.data() + attributes.size());
  out_.append("/>");
}

void Markup::Text(std::string_view text) { AppendEscapedHtml(text, &out_); }

void Markup::Element(std::string_view tag, std::string_view text, Attributes attributes) {
  Open(tag, attributes);
  Text(text);
  Close();
}

void Markup::Raw(std::string_view own_code) { out_.append(own_code); }

std::string Markup::Finish() {
  while (!open_.empty()) Close();
  // Moves the text out instead of copying it, so Finish is the last call on a builder.
  return std::move(out_);
}

std::string IntText(std::int64_t value) {
  // The longest value, the minimum of int64, takes 20 characters, so the conversion cannot run out
  // of room. to_chars writes no terminating null; the length comes from result.ptr.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace report
