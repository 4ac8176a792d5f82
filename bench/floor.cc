// The floor of a merovant run: the least data work any run over the same
// survey has to do. It reads every case file once, with one read and plain
// integer parsing, into 16-bit code arrays, and then counts each pair's
// cross table once (the program counts a pair's cases once, whatever its
// passes) into a dense table of the size the program uses (100 or 1000 codes
// per side), clearing afterwards only the cells it used. Nothing is
// combined, ordered or written but a checksum, so merovant can be measured
// against it.
//
//   merovant_floor SURVEY-DIR [PASSES]
//
// SURVEY-DIR holds answers.txt (list name, M, N, first variable), the
// variable list and the case files, as bench/make_survey.py writes them.
// PASSES lists the passes a run made, one "SCALED REFERENCE" pair of
// variable names a line (bench/run takes them from the run's transcript):
// the floor then counts the table of every pair those passes name, once,
// with the roles of its first pass. Without it, every pair i < j is counted
// once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int16_t kMissing = INT16_MIN;

struct Variable {
  std::string name;
  int start = 0;
  int width = 0;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "merovant_floor: " << message << "\n";
  std::exit(1);
}

// The whole file in one read.
std::string ReadAll(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) Fail("cannot read " + path);
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
  std::fclose(in);
  return bytes;
}

// Splits at CR LF, lone CR or lone LF; the last line may lack its end, and
// a Ctrl-Z byte ends the data.
template <typename Visit>
void ForEachLine(std::string_view data, Visit&& visit) {
  data = data.substr(0, data.find('\x1a'));
  const char* p = data.data();
  const char* const end = p + data.size();
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    if (!visit(std::string_view(p, static_cast<std::size_t>(q - p)))) return;
    p = q;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

// The whole number at the start of a code text, blanks skipped; a text of
// blanks is no code.
int WholeNumber(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  if (k == text.size()) return kMissing;
  bool negative = false;
  if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
  int value = 0;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') value = value * 10 + (text[k++] - '0');
  return negative ? -value : value;
}

std::string HostPath(const std::string& dir, std::string name) {
  if (name.size() >= 2 && (name[0] == 'd' || name[0] == 'D') && name[1] == ':') name.erase(0, 2);
  return dir + "/" + name;
}

std::vector<Variable> ReadVariableList(const std::string& path, int count) {
  std::vector<Variable> list;
  std::string data = ReadAll(path);
  ForEachLine(data, [&](std::string_view line) {
    if (static_cast<int>(list.size()) == count) return false;
    // The generator writes one record per line, six comma-separated items.
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (items.size() < 5) {
      std::size_t comma = line.find(',', pos);
      if (comma == std::string_view::npos) break;
      items.emplace_back(line.substr(pos, comma - pos));
      pos = comma + 1;
    }
    if (items.size() < 5) Fail("variable list record with fewer than six items");
    Variable v;
    v.name = items[0];
    v.start = std::atoi(items[1].c_str());
    v.width = std::atoi(items[2].c_str());
    list.push_back(v);
    return true;
  });
  if (static_cast<int>(list.size()) < count) Fail("variable list too short");
  return list;
}

std::vector<std::int16_t> ReadCodes(const std::string& path, const Variable& v, int maxLines) {
  std::vector<std::int16_t> codes;
  codes.reserve(static_cast<std::size_t>(maxLines));
  std::string data = ReadAll(path);
  const std::size_t start = static_cast<std::size_t>(v.start - 1);
  const std::size_t width = static_cast<std::size_t>(v.width);
  ForEachLine(data, [&](std::string_view line) {
    if (static_cast<int>(codes.size()) == maxLines) return false;
    if (start >= line.size()) {
      codes.push_back(kMissing);
    } else {
      codes.push_back(static_cast<std::int16_t>(WholeNumber(line.substr(start, width))));
    }
    return true;
  });
  return codes;
}

int CodeMax(int width) { return width == 3 ? 999 : 99; }

// A pair's table: rows by the scaled variable's code, columns by the
// reference variable's, as in its first pass.
struct Pass {
  std::size_t row = 0;  // the scaled variable
  std::size_t col = 0;  // the reference variable
};

std::vector<Pass> EveryPairOnce(std::size_t m) {
  std::vector<Pass> pairs;
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = i + 1; j < m; ++j) pairs.push_back(Pass{j, i});
  }
  return pairs;
}

// The pairs the passes name, each once, in the order of their first pass.
std::vector<Pass> ReadPairs(const std::string& path, const std::vector<Variable>& vars) {
  std::vector<Pass> pairs;
  std::vector<std::vector<bool>> seen(vars.size(), std::vector<bool>(vars.size(), false));
  const std::string data = ReadAll(path);
  auto find = [&](const std::string& name) {
    for (std::size_t k = 0; k < vars.size(); ++k) {
      if (vars[k].name == name) return k;
    }
    Fail("passes file names an unknown variable " + name);
  };
  ForEachLine(data, [&](std::string_view line) {
    if (line.empty()) return true;
    std::istringstream items{std::string(line)};
    std::string scaled, reference;
    if (!(items >> scaled >> reference)) Fail("passes file line without two names");
    const Pass pass{find(scaled), find(reference)};
    const std::size_t lo = pass.row < pass.col ? pass.row : pass.col;
    const std::size_t hi = pass.row < pass.col ? pass.col : pass.row;
    if (!seen[lo][hi]) pairs.push_back(pass);
    seen[lo][hi] = true;
    return true;
  });
  return pairs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: merovant_floor SURVEY-DIR [PASSES]\n";
    return 2;
  }
  const std::string dir = argv[1];
  std::istringstream answers(ReadAll(dir + "/answers.txt"));
  std::string listName;
  int m = 0, n = 0;
  std::getline(answers, listName);
  if (!listName.empty() && listName.back() == '\r') listName.pop_back();
  answers >> m >> n;
  if (m < 1 || n < 1) Fail("answers.txt needs the list name, M and N");

  const std::vector<Variable> vars = ReadVariableList(HostPath(dir, listName), m);
  std::vector<std::vector<std::int16_t>> codes;
  codes.reserve(vars.size());
  for (const Variable& v : vars) codes.push_back(ReadCodes(HostPath(dir, "KARTE" + v.name), v, n));

  const std::vector<Pass> pairs = argc == 3 ? ReadPairs(argv[2], vars) : EveryPairOnce(vars.size());

  // One table big enough for the largest pair, zero between pairs: each
  // pair clears the cells it counted in, as a table of the program's starts
  // at zero.
  std::vector<std::int32_t> table(1000u * 1000u);
  std::vector<std::uint32_t> used;
  std::uint64_t checksum = 0;
  for (const Pass& pair : pairs) {
    const int rowMax = CodeMax(vars[pair.row].width);
    const int colMax = CodeMax(vars[pair.col].width);
    const std::size_t cols = static_cast<std::size_t>(colMax) + 1;
    const std::vector<std::int16_t>& y = codes[pair.row];
    const std::vector<std::int16_t>& x = codes[pair.col];
    const std::size_t count = x.size() < y.size() ? x.size() : y.size();
    std::uint64_t sum = 0;
    used.clear();
    for (std::size_t k = 0; k < count; ++k) {
      const int xc = x[k], yc = y[k];
      if (xc < 0 || yc < 0 || xc > colMax || yc > rowMax) continue;
      const auto cell = static_cast<std::uint32_t>(static_cast<std::size_t>(yc) * cols + static_cast<std::size_t>(xc));
      const std::int32_t now = ++table[cell];
      if (now == 1) used.push_back(cell);
      // Summing the new cell counts ties the result to every increment.
      sum += static_cast<std::uint32_t>(now);
    }
    for (std::uint32_t cell : used) table[cell] = 0;
    checksum = checksum * 1000003u + sum;
  }
  std::printf("floor: %d variables, %d cases, %llu pairs counted once each, checksum %llu\n", m, n,
              static_cast<unsigned long long>(pairs.size()), static_cast<unsigned long long>(checksum));
  return 0;
}
