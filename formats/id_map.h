// Open-addressing hash map from input vertex ids (any 64-bit value) to dense
// numbers 0, 1, 2, ... handed out in order of first insertion.
#pragma once

#include <cstdint>
#include <vector>

namespace mwc_formats {

class Id_map {
 public:
  Id_map() { rehash(1024); }

  size_t size() const { return order_.size(); }
  // Input id of dense number k.
  uint64_t id_of(uint32_t k) const { return order_[k]; }
  const std::vector<uint64_t>& order() const { return order_; }
  // Hands over the input ids in order of their dense numbers; the map is
  // empty afterwards.
  std::vector<uint64_t> take_order() {
    std::vector<uint64_t> ids;
    ids.swap(order_);
    table_ = std::vector<Slot>();
    rehash(1024);
    return ids;
  }

  // Dense number of id, giving it the next number if it is new.
  uint32_t insert(uint64_t id) {
    size_t i = slot(id);
    for (;;) {
      const Slot& s = table_[i];
      if (s.value == 0) break;
      if (s.key == id) return s.value - 1;
      i = (i + 1) & mask_;
    }
    uint32_t k = static_cast<uint32_t>(order_.size());
    order_.push_back(id);
    table_[i] = Slot{id, k + 1};
    if (order_.size() * 2 > table_.size()) rehash(table_.size() * 2);
    return k;
  }

  // Hint that id will be looked up soon.
  void prefetch(uint64_t id) const { __builtin_prefetch(&table_[slot(id)]); }

  // Dense number of id, or false if it was never inserted.
  bool find(uint64_t id, uint32_t& k) const {
    for (size_t i = slot(id);; i = (i + 1) & mask_) {
      const Slot& s = table_[i];
      if (s.value == 0) return false;
      if (s.key == id) {
        k = s.value - 1;
        return true;
      }
    }
  }

 private:
  size_t slot(uint64_t x) const {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return size_t(x) & mask_;
  }
  void rehash(size_t capacity) {
    table_.assign(capacity, Slot{0, 0});
    mask_ = capacity - 1;
    for (size_t k = 0; k < order_.size(); ++k) {
      size_t i = slot(order_[k]);
      while (table_[i].value != 0) i = (i + 1) & mask_;
      table_[i] = Slot{order_[k], static_cast<uint32_t>(k + 1)};
    }
  }

  struct Slot {
    uint64_t key;
    uint32_t value;  // dense number + 1; 0 marks an empty slot
  };
  std::vector<Slot> table_;
  std::vector<uint64_t> order_;  // input id of each dense number
  size_t mask_ = 0;
};

}  // namespace mwc_formats
