// Rounding of doubles to whole numbers in plain arithmetic, with the results
// of std::floor and std::round for every double, so the program links no
// maths library for the few values it rounds.
#pragma once

#include <cstdint>

namespace hv {

// From 2^52 on every double is a whole number.
inline constexpr double kAllWholeFrom = 4503599627370496.0;

// The largest whole number not above x (infinities and NaN as they are).
constexpr double floorOf(double x) {
  if (!(x < kAllWholeFrom && x > -kAllWholeFrom)) return x;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
  return whole > x ? whole - 1 : whole;
}

// The whole number nearest x, halves away from zero (infinities and NaN as they are).
constexpr double roundHalfAway(double x) {
  if (!(x < kAllWholeFrom && x > -kAllWholeFrom)) return x;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(x));
  const double rest = x - whole;  // exact: both lie in the same binade or rest is x itself
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

}  // namespace hv
