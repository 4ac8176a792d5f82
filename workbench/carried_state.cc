/*
 * Keeps the account of one pair's table accesses and applies its results to another copy of the
 * tables. StartTracking opens an empty account, which Read, Write and AddValueChanges fill until
 * StopTracking. StillValid checks that account against the committed tables; TakeOver carries the
 * results across and checks nothing itself. Ids are offsets counted in floats, so one id means the
 * same entry in every copy.
 */
#include "workbench/carried_state.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace workbench {

namespace {

enum : std::uint8_t { kUntouched = 0, kRead = 1, kWritten = 2 };

// The counter as the scale report leaves it: one addition per change.
float Added(float counter, std::int32_t changes) {
  // Float sums round: at 16777216 adding 1.0f changes nothing, while one larger addition would, so
  // the steps must stay single.
  for (std::int32_t k = 0; k < changes; ++k) counter = counter + 1.0f;
  return counter;
}

}  // namespace

std::uint32_t EntryBits(const CarriedTables& tables, std::uint32_t id) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, reinterpret_cast<const char*>(&tables) + std::size_t{id} * sizeof(float),
              sizeof bits);
  return bits;
}

void SetEntryBits(CarriedTables& tables, std::uint32_t id, std::uint32_t bits) {
  std::memcpy(reinterpret_cast<char*>(&tables) + std::size_t{id} * sizeof(float), &bits,
              sizeof bits);
}

void CarriedTracker::StartTracking(CarriedTables& tables) {
  tables_ = &tables;
  if (seen_.empty()) seen_.assign(kCarriedEntries, kUntouched);
  // Only entries named in the last account are reset, which spares clearing all of seen_; this has
  // to come before use_.Clear().
  for (const CarriedEntry& e : use_.reads) seen_[e.id] = kUntouched;
  for (std::uint32_t id : use_.written) seen_[id] = kUntouched;
  for (const ChangeCount& c : use_.counts) seen_[c.id] = kUntouched;
  use_.Clear();
  tracking_ = true;
}

void CarriedTracker::StopTracking() { tracking_ = false; }

std::uint32_t CarriedTracker::IdOf(const float& entry) const {
  // The reference must point into *tables_ itself, not to a copied value: byte offset 12 gives id
  // 3.
  const std::ptrdiff_t offset =
      reinterpret_cast<const char*>(&entry) - reinterpret_cast<const char*>(tables_);
  return static_cast<std::uint32_t>(offset / static_cast<std::ptrdiff_t>(sizeof(float)));
}

void CarriedTracker::NoteRead(const float& entry) const {
  const std::uint32_t id = IdOf(entry);
  // A read after the pair's own write depends on nothing committed, so it is not noted.
  if (seen_[id] != kUntouched) return;
  seen_[id] = kRead;
  use_.reads.push_back({id, std::bit_cast<std::uint32_t>(entry)});
}

void CarriedTracker::NoteWrite(const float& entry) {
  const std::uint32_t id = IdOf(entry);
  if (seen_[id] == kWritten) return;
  // An entry read first stays in reads as well. Only the id is kept, since the new value is not
  // stored yet.
  seen_[id] = kWritten;
  use_.written.push_back(id);
}

bool CarriedTracker::AddValueChanges(float& counter, int changes) {
  counter = Added(counter, changes);
  const bool enough = counter >= 2.0f;
  if (tracking_) {
    const std::uint32_t id = IdOf(counter);
    // A counter is only ever added to: its verdicts, not its value, are
    // what the pair depends on.
    seen_[id] = kWritten;
    use_.counts.push_back({id, changes, enough});
  }
  return enough;
}

bool StillValid(const CarriedUse& use, const CarriedTables& committed) {
  for (const CarriedEntry& e : use.reads) {
    if (EntryBits(committed, e.id) != e.bits) return false;
  }
  // Each counter's additions, replayed from the committed value, must give
  // the verdicts the pair acted on.
  std::vector<std::pair<std::uint32_t, float>> counters;
  // If the pair went from 0 to 1 its verdict was false; replayed from a committed 1 the counter
  // reaches 2, so the run is not valid.
  for (const ChangeCount& c : use.counts) {
    float* value = nullptr;
    for (auto& [id, v] : counters) {
      if (id == c.id) value = &v;
    }
    if (value == nullptr) {
      counters.push_back({c.id, std::bit_cast<float>(EntryBits(committed, c.id))});
      value = &counters.back().second;
    }
    *value = Added(*value, c.added);
    if ((*value >= 2.0f) != c.enough) return false;
  }
  return true;
}

void TakeOver(const CarriedUse& use, const std::vector<CarriedEntry>& writes,
              CarriedTables& committed, std::vector<CarriedEntry>* handedOn) {
  handedOn->clear();
  for (const CarriedEntry& e : writes) {
    SetEntryBits(committed, e.id, e.bits);
    handedOn->push_back(e);
  }
  // Counters get their additions on top of the committed value, which may differ from the one the
  // pair started with.
  for (const ChangeCount& c : use.counts) {
    const float value = Added(std::bit_cast<float>(EntryBits(committed, c.id)), c.added);
    SetEntryBits(committed, c.id, std::bit_cast<std::uint32_t>(value));
  }
  // A second loop, so that a counter with several rows is handed on with its final value each
  // time.
  for (const ChangeCount& c : use.counts) {
    handedOn->push_back({c.id, EntryBits(committed, c.id)});
  }
}

void ChangedEntries(const CarriedUse& use, const CarriedTables& tables,
                    std::vector<CarriedEntry>* handedOn) {
  handedOn->clear();
  for (std::uint32_t id : use.written) handedOn->push_back({id, EntryBits(tables, id)});
  for (const ChangeCount& c : use.counts) handedOn->push_back({c.id, EntryBits(tables, c.id)});
}

}  // namespace workbench
