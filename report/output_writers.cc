#include "report/output_writers.h"

#include "report/pairs_table.h"

namespace report {

const std::vector<OutputWriter>& OutputWriters() {
  static const std::vector<OutputWriter> writers = {
      {"pairs.csv", WritePairsTable},
  };
  return writers;
}

}  // namespace report
