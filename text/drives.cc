/*
 * Turns a typed name into a host path and finds input files whose last component differs only in
 * ASCII letter case. HostPath works on the text alone, while ResolveForInput asks the platform
 * what exists and lists a single directory.
 */
#include "text/drives.h"

#include <vector>

#include "text/platform.h"
#include "text/text_ops.h"

namespace text {

namespace {

std::string Join(const std::string& dir, std::string_view rest) {
  // The current directory of a drive is its root, so "e:\x" and "e:x" agree.
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  std::string path;
  path.reserve(dir.size() + rest.size() + 2);
  // An empty directory becomes ".", which also gives back() a character to look at. With "out",
  // the rest "\a\b.txt" ends as "out/a/b.txt".
  path.append(dir.empty() ? std::string_view(".") : std::string_view(dir));
  if (path.back() != '/') path.append(1, '/');
  for (char c : rest) path.append(1, c == '\\' ? '/' : c);
  return path;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string DriveMap::HostPath(std::string_view name) const {
  // Other letters fall through, so "c:x" is returned as typed.
  if (map_drives_ && name.size() >= 2 && name[1] == ':') {
    const char drive = AsciiLower(name[0]);
    if (drive == 'd') return Join(data_dir_, name.substr(2));
    if (drive == 'e') return Join(out_dir_, name.substr(2));
  }
  return std::string(name);
}

std::string ResolveForInput(Platform& platform, const std::string& path) {
  // An exact match wins before any listing, even if names differing in case stand beside it.
  if (path.empty() || platform.Exists(path)) return path;
  std::size_t slash = path.rfind('/');
  std::string_view whole(path);
  // "in/A.txt" searches "in", "/A.txt" searches "/" and "A.txt" searches ".".
  std::string_view dir_part = slash == std::string::npos ? std::string_view(".")
                              : slash == 0               ? std::string_view("/")
                                                         : whole.substr(0, slash);
  std::string dir(dir_part);
  std::string last(slash == std::string::npos ? whole : whole.substr(slash + 1));
  std::string names;
  if (!platform.ListDirectory(dir, &names)) return path;
  std::string match;
  int matches = 0;
  std::size_t start = 0;
  while (start < names.size()) {
    // The names are separated by NUL characters; the last one may lack its terminator and then
    // runs to the end of the list.
    std::size_t end = names.find('\0', start);
    if (end == std::string::npos) end = names.size();
    std::string_view candidate(names.data() + start, end - start);
    if (EqualsIgnoringAsciiCase(candidate, last)) {
      ++matches;
      match = std::string(candidate);
    }
    start = end + 1;
  }
  // Two or more matches are ambiguous and count as not found.
  if (matches != 1) return path;
  // The directory part is kept as typed, so a bare name comes back without a "./" in front.
  return slash == std::string::npos ? match : path.substr(0, slash + 1) + match;
}

}  // namespace text
