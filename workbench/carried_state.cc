/*
 * Keeps the carried tables and the account by which a pair run on one copy of them can be judged
 * against another. StartTracking opens an empty account, and reads, writes and counter additions
 * are noted in it while the pair runs. StillValid then replays the account against the committed
 * tables, and only if it holds may TakeOver bring the results in. Entries travel between copies as
 * a number and raw bits, the number being the entry's position in floats within Tables.
 */
#include "workbench/carried_state.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace workbench {

namespace {

enum : std::uint8_t { kUntouched = 0, kRead = 1, kWritten = 2 };

// The counter as the scale report leaves it: one addition per change.
float Added(float counter, std::int32_t changes) {
  // Not the same as adding `changes` at once: a float at 16777216 no longer grows by 1, so
  // 16777215 plus 3 ends at 16777216 here.
  for (std::int32_t k = 0; k < changes; ++k) counter = counter + 1.0f;
  return counter;
}

// The row must be 0 to 6, the index 0 to 999 for kRecodeMap and 0 to 1000 for the other two
// tables.
template <typename Row>
auto& At(Row& rows, int row, int index) {
  assert(row >= 0 && static_cast<std::size_t>(row) < rows.size());
  auto& cells = rows[static_cast<std::size_t>(row)];
  assert(index >= 0 && static_cast<std::size_t>(index) < cells.size());
  return cells[static_cast<std::size_t>(index)];
}

}  // namespace

float& CarriedState::Entry(CarriedTable table, int row, int index) {
  switch (table) {
    case CarriedTable::kRecodeMap: return At(tables_.recodeMap, row, index);
    case CarriedTable::kPresentCode: return At(tables_.presentCode, row, index);
    case CarriedTable::kScaleValue: break;
  }
  return At(tables_.scaleValue, row, index);
}

float& CarriedState::Counter(int row) {
  assert(row >= 0 && static_cast<std::size_t>(row) < tables_.valueChangeCount.size());
  return tables_.valueChangeCount[static_cast<std::size_t>(row)];
}

const float& CarriedState::Counter(int row) const {
  return const_cast<CarriedState*>(this)->Counter(row);
}

const float& CarriedState::Entry(CarriedTable table, int row, int index) const {
  return const_cast<CarriedState*>(this)->Entry(table, row, index);
}

std::uint32_t CarriedState::EntryId(CarriedTable table, int row, int index) {
  // The numbering depends only on the layout: any copy numbers alike.
  static const CarriedState layout;
  // kPresentCode, row 1, index 5 gives 7 * 1000 + 1001 + 5 = 8006.
  return layout.IdOf(layout.Entry(table, row, index));
}

std::uint32_t CarriedState::CounterId(int row) {
  static const CarriedState layout;
  return layout.IdOf(layout.Counter(row));
}

std::uint32_t CarriedState::EntryBits(std::uint32_t id) const {
  assert(id < sizeof(Tables) / sizeof(float));
  std::uint32_t bits = 0;
  // Copied as bytes, since the number runs across several arrays and the bit pattern must survive
  // exactly.
  std::memcpy(&bits, reinterpret_cast<const char*>(&tables_) + std::size_t{id} * sizeof(float),
              sizeof bits);
  return bits;
}

void CarriedState::SetEntryBits(std::uint32_t id, std::uint32_t bits) {
  assert(id < sizeof(Tables) / sizeof(float));
  std::memcpy(reinterpret_cast<char*>(&tables_) + std::size_t{id} * sizeof(float), &bits,
              sizeof bits);
}

void CarriedState::StartTracking() {
  if (seen_.empty()) seen_.assign(sizeof(Tables) / sizeof(float), kUntouched);
  // Only the marks the last account set are cleared, not the whole of `seen_`; so this must come
  // before use_.Clear().
  for (const CarriedEntry& e : use_.reads) seen_[e.id] = kUntouched;
  for (std::uint32_t id : use_.written) seen_[id] = kUntouched;
  for (const ChangeCount& c : use_.counts) seen_[c.id] = kUntouched;
  use_.Clear();
  tracking_ = true;
}

// `entry` must be a reference into this object's own tables, as the number comes from its address.
std::uint32_t CarriedState::IdOf(const float& entry) const {
  const std::ptrdiff_t offset =
      reinterpret_cast<const char*>(&entry) - reinterpret_cast<const char*>(&tables_);
  return static_cast<std::uint32_t>(offset / static_cast<std::ptrdiff_t>(sizeof(float)));
}

void CarriedState::NoteRead(const float& entry) const {
  const std::uint32_t id = IdOf(entry);
  // A repeated read adds nothing, and a read after the pair's own write does not depend on earlier
  // pairs.
  if (seen_[id] != kUntouched) return;
  seen_[id] = kRead;
  use_.reads.push_back({id, std::bit_cast<std::uint32_t>(entry)});
}

// Must run before the new value is stored, because `before` takes the old one from the entry. An
// entry read first stays in `reads` too.
void CarriedState::NoteWrite(const float& entry) {
  const std::uint32_t id = IdOf(entry);
  if (seen_[id] == kWritten) return;
  seen_[id] = kWritten;
  use_.written.push_back(id);
  use_.before.push_back({id, std::bit_cast<std::uint32_t>(entry)});
}

void CarriedState::UndoTrackedWrites() {
  assert(!tracking_);
  for (auto e = use_.before.rbegin(); e != use_.before.rend(); ++e) SetEntryBits(e->id, e->bits);
}

bool CarriedState::AddValueChanges(int row, int changes) {
  float& counter = Counter(row);
  const float old = counter;
  counter = Added(counter, changes);
  const bool enough = counter >= 2.0f;
  if (tracking_) {
    const std::uint32_t id = IdOf(counter);
    // A counter is only ever added to: its verdicts, not its value, are
    // what the pair depends on.
    if (seen_[id] != kWritten) use_.before.push_back({id, std::bit_cast<std::uint32_t>(old)});
    seen_[id] = kWritten;
    // Noted on each call, even for the same counter, since the pair may have acted on each
    // verdict.
    use_.counts.push_back({id, changes, enough});
  }
  return enough;
}

bool StillValid(const CarriedUse& use, const CarriedState& committed) {
  for (const CarriedEntry& e : use.reads) {
    // Compared as bits, so 0.0 and -0.0 count as different.
    if (committed.EntryBits(e.id) != e.bits) return false;
  }
  // Each counter's additions, replayed from the committed value, must give
  // the verdicts the pair acted on.
  std::vector<std::pair<std::uint32_t, float>> counters;
  // A pair that added 1 to a counter at 0 got false; with 1 committed the replay reaches 2 and the
  // pair is refused. The local list lets later additions build on earlier ones while `committed`
  // stays unchanged.
  for (const ChangeCount& c : use.counts) {
    float* value = nullptr;
    for (auto& [id, v] : counters) {
      if (id == c.id) value = &v;
    }
    if (value == nullptr) {
      counters.push_back({c.id, std::bit_cast<float>(committed.EntryBits(c.id))});
      value = &counters.back().second;
    }
    *value = Added(*value, c.added);
    if ((*value >= 2.0f) != c.enough) return false;
  }
  return true;
}

void TakeOver(const CarriedUse& use, const std::vector<CarriedEntry>& writes,
              CarriedState& committed, std::vector<CarriedEntry>* handedOn) {
  handedOn->clear();
  for (const CarriedEntry& e : writes) {
    committed.SetEntryBits(e.id, e.bits);
    handedOn->push_back(e);
  }
  for (const ChangeCount& c : use.counts) {
    // The additions go onto the committed value: a pair that took 3 to 5 turns a committed 4 into
    // 6.
    const float value = Added(std::bit_cast<float>(committed.EntryBits(c.id)), c.added);
    committed.SetEntryBits(c.id, std::bit_cast<std::uint32_t>(value));
  }
  // A second loop, so that a counter added to twice is listed with its final value both times.
  for (const ChangeCount& c : use.counts) {
    handedOn->push_back({c.id, committed.EntryBits(c.id)});
  }
}

// Takes the values as they stand now, so it must come before UndoTrackedWrites on the same tables.
void ChangedEntries(const CarriedUse& use, const CarriedState& tables,
                    std::vector<CarriedEntry>* handedOn) {
  handedOn->clear();
  for (std::uint32_t id : use.written) handedOn->push_back({id, tables.EntryBits(id)});
  for (const ChangeCount& c : use.counts) handedOn->push_back({c.id, tables.EntryBits(c.id)});
}

}  // namespace workbench
