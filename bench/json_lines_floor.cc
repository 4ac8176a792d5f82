// The yardstick of merovant-report's reading: a results file read in
// chunks, split into lines, and every line parsed by the same JSON library
// with the same number types, nothing else. Prints the records read.
//   json_lines_floor [--events] RESULTS
// With --events each line goes through the library's event interface to a
// handler that only counts the keys of the record: the library's lexing
// and parsing without any document, the cheapest read it offers.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Counts the keys at the top of a record; every other event is dropped.
class KeyCounter {
 public:
  explicit KeyCounter(std::size_t* keys) : keys_(keys) {}
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(float, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(); }
  bool key(std::string&) {
    if (depth_ == 1) ++*keys_;
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  bool Open() {
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  std::size_t* keys_;
  int depth_ = 0;
};

int main(int argc, char** argv) {
  const bool events = argc == 3 && std::string(argv[1]) == "--events";
  if (argc != 2 && !events) {
    std::fprintf(stderr, "usage: json_lines_floor [--events] RESULTS\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::perror(path);
    return 1;
  }
  std::string buffer;
  std::size_t at = 0;
  std::int64_t records = 0;
  std::size_t objects = 0;
  for (;;) {
    const std::size_t stop = buffer.find('\n', at);
    if (stop == std::string::npos) {
      buffer.erase(0, at);
      at = 0;
      const std::size_t had = buffer.size();
      buffer.resize(had + (1 << 20));
      const std::size_t got = std::fread(buffer.data() + had, 1, 1 << 20, file);
      buffer.resize(had + got);
      if (got == 0) break;
      continue;
    }
    const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last = buffer.begin() + static_cast<std::ptrdiff_t>(stop);
    if (events) {
      KeyCounter counter(&objects);
      Json::sax_parse(first, last, &counter);
    } else {
      Json record = Json::parse(first, last, nullptr, false);
      objects += record.is_object() ? record.size() : 0;
    }
    ++records;
    at = stop + 1;
  }
  std::fclose(file);
  std::printf("%lld records, %zu keys\n", static_cast<long long>(records), objects);
  return 0;
}
