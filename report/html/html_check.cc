/*
 * Checks a document against a strict subset of HTML and returns the first error, or none, with the
 * decoded texts and element counts gathered on the way. The encoding is checked over the whole
 * input first, so the later steps can go byte by byte. A loop then hands each '<' to the tag code
 * and other bytes to the text code. Both advance one shared position, and a stack of open elements
 * matches end tags to start tags.
 */
#include "report/html/html_check.h"

#include <set>

namespace report {

namespace {

const std::set<std::string, std::less<>> kVoidElements = {"meta",  "br",   "hr",  "img",
                                                          "input", "link", "wbr", "col"};
const std::set<std::string, std::less<>> kRawTextElements = {"script", "style"};
// Elements that end an open <p> in a browser: inside one they would change
// the tree.
const std::set<std::string, std::less<>> kBlockElements = {
    "div", "p",  "table", "ul", "ol", "dl", "section", "nav",    "figure",
    "pre", "h1", "h2",    "h3", "h4", "h5", "h6",      "header", "footer"};

class Reader {
 public:
  // Holds only a view, so the document's bytes must outlive the reader.
  explicit Reader(std::string_view document) : doc_(document) {}

  HtmlCheck Run() {
    constexpr std::string_view kDoctype = "<!DOCTYPE html>";
    if (doc_.substr(0, kDoctype.size()) != kDoctype) return Fail("no <!DOCTYPE html> at the start");
    at_ = kDoctype.size();
    // CheckEncoding scans from byte 0 with its own index and moves at_ only on failure, so parsing
    // still starts right after the doctype.
    if (!CheckEncoding()) return result_;
    while (at_ < doc_.size() && result_.ok()) {
      if (doc_[at_] == '<') {
        Tag();
      } else {
        Text();
      }
    }
    if (result_.ok() && !open_.empty()) Fail("element <" + open_.back() + "> is never closed");
    // Tag already stops at a second root, so this catches a document with no element.
    if (result_.ok() && roots_ != 1) Fail("the document must have exactly one root element");
    return result_;
  }

 private:
  HtmlCheck Fail(const std::string& why) {
    // Keeps the first error only; at_ must still stand at the offending place when this is called.
    if (result_.error.empty()) result_.error = why + " (at byte " + std::to_string(at_) + ")";
    return result_;
  }

  bool CheckEncoding() {
    for (std::size_t k = 0; k < doc_.size();) {
      auto c = static_cast<unsigned char>(doc_[k]);
      // Continuation bytes, 0xC0, 0xC1 and anything above 0xF4 cannot start a character and get
      // length 0.
      std::size_t length = c < 0x80                 ? 1
                           : c >= 0xC2 && c <= 0xDF ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
      if (length == 0 || k + length > doc_.size()) {
        at_ = k;
        Fail("not UTF-8");
        return false;
      }
      for (std::size_t n = 1; n < length; ++n) {
        if ((static_cast<unsigned char>(doc_[k + n]) & 0xC0) != 0x80) {
          at_ = k;
          Fail("not UTF-8");
          return false;
        }
      }
      // U+0080 to U+009F are encoded as C2 80 to C2 9F, hence the look at the second byte, which
      // the length check has shown to exist.
      bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F ||
                     (c == 0xC2 && static_cast<unsigned char>(doc_[k + 1]) < 0xA0);
      if (control) {
        at_ = k;
        Fail("a control character");
        return false;
      }
      k += length;
    }
    return true;
  }

  // A character reference at at_ ('&'); appends what it stands for.
  bool Reference(std::string* decoded) {
    static const std::map<std::string, std::string, std::less<>> kNamed = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"#39", "'"}};
    std::size_t end = doc_.find(';', at_);
    // A failed lookup leaves at_ on the '&', so the error points there. Only the five spellings in
    // the table pass: &nbsp; fails although it is short enough.
    if (end == std::string_view::npos || end - at_ > 8) return false;
    auto it = kNamed.find(doc_.substr(at_ + 1, end - at_ - 1));
    if (it == kNamed.end()) return false;
    decoded->append(it->second);
    at_ = end + 1;
    return true;
  }

  void Text() {
    std::string decoded;
    while (at_ < doc_.size() && doc_[at_] != '<') {
      if (doc_[at_] == '&') {
        if (!Reference(&decoded)) {
          Fail("a stray '&' in text");
          return;
        }
        continue;
      }
      if (doc_[at_] == '>') {
        Fail("a raw '>' in text");
        return;
      }
      decoded.push_back(doc_[at_++]);
    }
    // Blank text is dropped before the root test, which allows line breaks between the doctype and
    // the root and after its end.
    if (decoded.find_first_not_of(" \t\r\n") == std::string::npos) return;
    if (open_.empty()) {
      Fail("text outside the root element");
      return;
    }
    result_.texts.push_back(std::move(decoded));
  }

  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == ':';
  }

  std::string Name() {
    std::size_t start = at_;
    while (at_ < doc_.size() && NameChar(doc_[at_])) ++at_;
    return std::string(doc_.substr(start, at_ - start));
  }

  bool InsideSvg() const {
    for (const std::string& element : open_) {
      if (element == "svg") return true;
    }
    return false;
  }

  void Attributes(bool* self_closed) {
    std::set<std::string> seen;
    while (at_ < doc_.size()) {
      if (doc_[at_] == '>') {
        ++at_;
        return;
      }
      if (doc_.substr(at_, 2) == "/>") {
        *self_closed = true;
        at_ += 2;
        return;
      }
      // A blank must be followed by a name, so <br/> passes while <br /> and <br > fail.
      if (doc_[at_] != ' ') {
        Fail("attributes must be separated by one blank");
        return;
      }
      ++at_;
      std::string name = Name();
      if (name.empty()) {
        Fail("an attribute without a name");
        return;
      }
      if (!seen.insert(name).second) {
        Fail("attribute " + name + " given twice");
        return;
      }
      if (doc_.substr(at_, 2) != "=\"") {
        Fail("attribute " + name + " is not quoted");
        return;
      }
      at_ += 2;
      std::string decoded;
      while (at_ < doc_.size() && doc_[at_] != '"') {
        if (doc_[at_] == '<' || doc_[at_] == '>') {
          Fail("a raw '<' or '>' in attribute " + name);
          return;
        }
        if (doc_[at_] == '&') {
          if (!Reference(&decoded)) {
            Fail("a stray '&' in attribute " + name);
            return;
          }
          continue;
        }
        decoded.push_back(doc_[at_++]);
      }
      if (at_ >= doc_.size()) {
        Fail("attribute " + name + " never ends");
        return;
      }
      ++at_;
      // Attribute values join the same list as running text, and unlike blank text an empty value
      // is kept.
      result_.texts.push_back(std::move(decoded));
    }
    Fail("a tag never ends");
  }

  // Skips the content without adding it to the texts and stops on the '<' of the end tag, which
  // the main loop then passes to Tag to close the element.
  void RawText(const std::string& element) {
    std::string end = "</" + element;
    std::size_t found = doc_.find(end, at_);
    if (found == std::string_view::npos) {
      Fail("<" + element + "> never ends");
      return;
    }
    if (doc_.substr(at_, found - at_).find("<!--") != std::string_view::npos) {
      Fail("a comment opener inside <" + element + ">");
      return;
    }
    at_ = found;
  }

  void Tag() {
    ++at_;
    if (at_ < doc_.size() && doc_[at_] == '/') {
      ++at_;
      std::string name = Name();
      if (at_ >= doc_.size() || doc_[at_] != '>') {
        Fail("a malformed end tag");
        return;
      }
      ++at_;
      // Nesting must be exact and end tags are not implied: </ul> fails while an li is still open.
      if (open_.empty() || open_.back() != name) {
        Fail("end tag </" + name + "> does not close the open element");
        return;
      }
      open_.pop_back();
      return;
    }
    std::string name = Name();
    if (name.empty()) {
      Fail("a raw '<' in text");
      return;
    }
    if (!open_.empty() && open_.back() == "p" && kBlockElements.count(name)) {
      Fail("<" + name + "> inside <p>");
      return;
    }
    // The count rises only when nothing is open, so nested elements leave it alone.
    if (open_.empty() && ++roots_ > 1) {
      Fail("a second root element");
      return;
    }
    bool self_closed = false;
    Attributes(&self_closed);
    if (!result_.ok()) return;
    // Counted before the returns below, so void and self-closed elements are included.
    ++result_.elements[name];
    // Void elements never go on the stack, so they take no end tag. Inside SVG the same names are
    // treated like other elements and must be closed.
    if (kVoidElements.count(name) && !InsideSvg()) return;
    if (self_closed) {
      // The element itself is not on the stack yet, so a lone <svg/> is rejected too.
      if (!InsideSvg()) Fail("<" + name + "/> outside SVG");
      return;
    }
    open_.push_back(name);
    // The push comes first because the end tag where RawText stops must find this element on top
    // of the stack.
    if (kRawTextElements.count(name)) RawText(name);
  }

  std::string_view doc_;
  std::size_t at_ = 0;
  // Outermost element first; the last entry is the one the next end tag must name.
  std::vector<std::string> open_;
  int roots_ = 0;
  HtmlCheck result_;
};

}  // namespace

HtmlCheck CheckHtml(std::string_view document) { return Reader(document).Run(); }

}  // namespace report
