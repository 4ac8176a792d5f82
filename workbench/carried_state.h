// The tables a pair hands on to the pairs after it, and the account of what
// one pair read from them and wrote into them. Pairs run in order, but most
// of them neither read what the pairs just before them wrote nor write what
// those read: a pair run ahead on an older copy of the tables did exactly
// what it does in order when every entry it read before writing it still
// holds the value it saw (pair_jobs.h).
//
// The tables are private to CarriedState: the stages reach an entry only by
// table, row and index through Read and Write, which note the access while
// a pair is tracked. An access that bypasses the account does not compile.
#ifndef WORKBENCH_CARRIED_STATE_H_
#define WORKBENCH_CARRIED_STATE_H_

#include <array>
#include <cstdint>
#include <vector>

namespace workbench {

// Codes 0..999 and positions 0..1000 fit the static tables, so width-3
// variables never index outside them.
inline constexpr int kMaxCode = 999;
inline constexpr int kMaxPosition = 1000;
inline constexpr int kPassCount = 6;

// The static per-pass tables, rows for pass index 0..6: zero at the start of
// a run, never cleared.
enum class CarriedTable {
  // Codes 0..kMaxCode. Written by recode_generator; read by
  // cross_tabulation (passes 3 to 6), correlation_check, pass_record.
  kRecodeMap,
  // Positions 0..kMaxPosition. Written by table_preparation,
  // category_combination (merged codes zeroed); read by combination_rules,
  // scale_report, recode_generator.
  kPresentCode,
  // Positions 0..kMaxPosition. Written by scale_report; read by
  // scale_report, recode_generator.
  kScaleValue,
};

// The single values the tables carry besides.
enum class CarriedValue {
  // Written by scale_report (passes 1 and 2); read by scale_report,
  // correlation_check.
  kScatterRowMax,
  kScatterColMax,
};

// An entry and the bits of its value.
struct CarriedEntry {
  std::uint32_t id = 0;
  std::uint32_t bits = 0;
};

// One AddValueChanges: the counter, the changes added, and whether the
// counter then stood at 2 or more.
struct ChangeCount {
  std::uint32_t id = 0;
  std::int32_t added = 0;
  bool enough = false;
};

// What one pair did with the tables, in the order it did it.
struct CarriedUse {
  std::vector<CarriedEntry> reads;     // read before the pair wrote them, with the value seen
  std::vector<std::uint32_t> written;  // written by the pair (not the counters)
  std::vector<ChangeCount> counts;     // the counters' additions
  // Each entry written, counters included, with its value before the pair
  // first wrote it: what undoes the pair on its own tables.
  std::vector<CarriedEntry> before;
  void Clear() {
    reads.clear();
    written.clear();
    counts.clear();
    before.clear();
  }
};

// The tables and their account. While it tracks (a pair run ahead, or run
// again to be handed on), every first read of an entry not yet written by
// the pair is noted with its value, and every write; otherwise an access
// costs one branch.
class CarriedState {
 public:
  CarriedState() = default;
  // A copy holds the same values and does not track: its account starts
  // afresh.
  CarriedState(const CarriedState& other) : tables_(other.tables_) {}
  CarriedState& operator=(const CarriedState& other) {
    StopTracking();
    tables_ = other.tables_;
    return *this;
  }

  float Read(CarriedTable table, int row, int index) const {
    const float& entry = Entry(table, row, index);
    if (tracking_) NoteRead(entry);
    return entry;
  }
  void Write(CarriedTable table, int row, int index, float value) {
    float& entry = Entry(table, row, index);
    if (tracking_) NoteWrite(entry);
    entry = value;
  }
  float Read(CarriedValue value) const {
    const float& entry = Entry(value);
    if (tracking_) NoteRead(entry);
    return entry;
  }
  void Write(CarriedValue which, float value) {
    float& entry = Entry(which);
    if (tracking_) NoteWrite(entry);
    entry = value;
  }
  // Adds `changes` to pass `row`'s change counter one at a time, as the
  // scale report counts them; true when it then stands at 2 or more. The
  // counters are reached only so: a pair depends on their verdicts, not on
  // their values. Written and read by scale_report.
  bool AddValueChanges(int row, int changes);

  // Tracks the accesses from now on, with an empty account.
  void StartTracking();
  void StopTracking() { tracking_ = false; }
  bool tracking() const { return tracking_; }
  const CarriedUse& use() const { return use_; }
  // Once tracking has stopped: sets every entry the tracked pair wrote back
  // to what it held before, so that a copy of the tables serves the next
  // pair without being copied afresh.
  void UndoTrackedWrites();

  // Whole entries by number, for the machinery that moves what one copy of
  // the tables did into another (pair_jobs); never tracked.
  static std::uint32_t EntryId(CarriedTable table, int row, int index);
  static std::uint32_t CounterId(int row);
  std::uint32_t EntryBits(std::uint32_t id) const;
  void SetEntryBits(std::uint32_t id, std::uint32_t bits);

 private:
  using CodeRow = std::array<float, kMaxCode + 1>;
  using PositionRow = std::array<float, kMaxPosition + 1>;
  struct Tables {
    std::array<CodeRow, kPassCount + 1> recodeMap{};
    std::array<PositionRow, kPassCount + 1> presentCode{};
    std::array<PositionRow, kPassCount + 1> scaleValue{};
    std::array<float, kPassCount + 1> valueChangeCount{};
    float scatterRowMax = 0.0f;
    float scatterColMax = 0.0f;
  };
  static_assert(sizeof(Tables) % sizeof(float) == 0);

  float& Entry(CarriedTable table, int row, int index);
  const float& Entry(CarriedTable table, int row, int index) const;
  float& Entry(CarriedValue value) {
    return value == CarriedValue::kScatterRowMax ? tables_.scatterRowMax : tables_.scatterColMax;
  }
  const float& Entry(CarriedValue value) const {
    return value == CarriedValue::kScatterRowMax ? tables_.scatterRowMax : tables_.scatterColMax;
  }
  float& Counter(int row);
  const float& Counter(int row) const;
  std::uint32_t IdOf(const float& entry) const;
  void NoteRead(const float& entry) const;
  void NoteWrite(const float& entry);

  Tables tables_;
  bool tracking_ = false;
  // Per entry: 0 untouched, 1 read, 2 written by the pair.
  mutable std::vector<std::uint8_t> seen_;
  mutable CarriedUse use_;
};

// True when a pair that ran on another copy of the tables read only values
// that `committed` still holds, and its change counters reach the same
// verdicts from the values `committed` holds: then it does on `committed`
// exactly what it did.
bool StillValid(const CarriedUse& use, const CarriedState& committed);

// Takes over into `committed` what the pair wrote (`writes`, the values of
// its written entries) and its counter additions; `handedOn` gets every
// entry changed with its new value, for the copies of the tables kept
// elsewhere.
void TakeOver(const CarriedUse& use, const std::vector<CarriedEntry>& writes,
              CarriedState& committed, std::vector<CarriedEntry>* handedOn);

// The entries a pair run on `tables` themselves changed, with their values.
void ChangedEntries(const CarriedUse& use, const CarriedState& tables,
                    std::vector<CarriedEntry>* handedOn);

}  // namespace workbench

#endif  // WORKBENCH_CARRIED_STATE_H_
