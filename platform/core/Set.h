// A set of enumeration members, as settings such as Options = [soA, soB] hold them. The enumeration's
// members must be numbered 0..63.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace zel {

template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  constexpr bool Contains(E m) const { return (bits_ >> static_cast<unsigned>(m)) & 1u; }
  constexpr void Include(E m) { bits_ |= uint64_t(1) << static_cast<unsigned>(m); }
  constexpr void Exclude(E m) { bits_ &= ~(uint64_t(1) << static_cast<unsigned>(m)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint64_t Bits() const { return bits_; }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }
  constexpr bool operator==(const TSet&) const = default;

 private:
  uint64_t bits_ = 0;
};

}  // namespace zel
