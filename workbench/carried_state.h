// The tables a pair hands on to the pairs after it, and the account of what
// one pair read from them and wrote into them. Pairs run in order, but most
// of them neither read what the pairs just before them wrote nor write what
// those read: a pair run ahead on an older copy of the tables did exactly
// what it does in order when every entry it read before writing it still
// holds the value it saw (pair_jobs.h).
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

using CodeRow = std::array<float, kMaxCode + 1>;
using PositionRow = std::array<float, kMaxPosition + 1>;

// Static per-pass tables, rows for pass index 0..6: zero at the start of a
// run, never cleared. The stages read and write them only through
// CarriedTracker (RunState::carried).
struct CarriedTables {
  // Written by recode_generator; read by cross_tabulation (passes 3 to 6),
  // correlation_check, pass_record.
  std::array<CodeRow, kPassCount + 1> RecodeMap{};
  // Written by table_preparation, category_combination (merged codes
  // zeroed); read by combination_rules, scale_report, recode_generator.
  std::array<PositionRow, kPassCount + 1> PresentCode{};
  // Written by scale_report; read by scale_report, recode_generator.
  std::array<PositionRow, kPassCount + 1> ScaleValue{};
  // Written and read by scale_report, only by AddValueChanges.
  std::array<float, kPassCount + 1> ValueChangeCount{};
  // Written by scale_report (passes 1 and 2); read by scale_report,
  // correlation_check.
  float scatterRowMax = 0.0f;
  // Written by scale_report (passes 1 and 2); read by scale_report,
  // correlation_check.
  float scatterColMax = 0.0f;
};

// Every entry of the tables is one float; entries are numbered by their
// place in CarriedTables.
inline constexpr std::uint32_t kCarriedEntries = sizeof(CarriedTables) / sizeof(float);
static_assert(sizeof(CarriedTables) % sizeof(float) == 0);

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
  void Clear() {
    reads.clear();
    written.clear();
    counts.clear();
  }
};

// Reads and writes of the tables. While it tracks (a pair run ahead, or run
// again to be handed on), every first read of an entry not yet written by
// the pair is noted with its value, and every write; otherwise it costs one
// branch.
class CarriedTracker {
 public:
  CarriedTracker() = default;
  // A copy of a run state does not track: its tracker starts afresh.
  CarriedTracker(const CarriedTracker&) {}
  CarriedTracker& operator=(const CarriedTracker&) {
    StopTracking();
    return *this;
  }

  // Tracks the accesses to `tables` (the run state holding this tracker)
  // from now on, with an empty account.
  void StartTracking(CarriedTables& tables);
  void StopTracking();
  bool tracking() const { return tracking_; }

  float Read(const float& entry) const {
    if (tracking_) NoteRead(entry);
    return entry;
  }
  void Write(float& entry, float value) {
    if (tracking_) NoteWrite(entry);
    entry = value;
  }
  // Adds `changes` to a change counter one at a time, as the scale report
  // counts them; true when it then stands at 2 or more.
  bool AddValueChanges(float& counter, int changes);

  const CarriedUse& use() const { return use_; }

 private:
  std::uint32_t IdOf(const float& entry) const;
  void NoteRead(const float& entry) const;
  void NoteWrite(const float& entry);

  const CarriedTables* tables_ = nullptr;
  bool tracking_ = false;
  // Per entry: 0 untouched, 1 read, 2 written by the pair.
  mutable std::vector<std::uint8_t> seen_;
  mutable CarriedUse use_;
};

// The value of entry `id`.
std::uint32_t EntryBits(const CarriedTables& tables, std::uint32_t id);
void SetEntryBits(CarriedTables& tables, std::uint32_t id, std::uint32_t bits);

// True when a pair that ran on another copy of the tables read only values
// that `committed` still holds, and its change counters reach the same
// verdicts from the values `committed` holds: then it does on `committed`
// exactly what it did.
bool StillValid(const CarriedUse& use, const CarriedTables& committed);

// Takes over into `committed` what the pair wrote (`writes`, the values of
// its written entries) and its counter additions; `handedOn` gets every
// entry changed with its new value, for the copies of the tables kept
// elsewhere.
void TakeOver(const CarriedUse& use, const std::vector<CarriedEntry>& writes,
              CarriedTables& committed, std::vector<CarriedEntry>* handedOn);

// The entries a pair run on `tables` themselves changed, with their values.
void ChangedEntries(const CarriedUse& use, const CarriedTables& tables,
                    std::vector<CarriedEntry>* handedOn);

}  // namespace workbench

#endif  // WORKBENCH_CARRIED_STATE_H_
