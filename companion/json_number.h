#pragma once

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace Ombrix::detail {

// A JSON number with an integral value, such as 8080 or 8080.0, when it fits a long.
// Strings of digits, booleans, fractions and out-of-range values give none.
inline std::optional<long> integralNumber(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<long>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<unsigned long>();
    if (number > static_cast<unsigned long>(std::numeric_limits<long>::max())) return std::nullopt;
    return static_cast<long>(number);
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number >= limit || number < -limit)
      return std::nullopt;
    return static_cast<long>(number);
  }
  return std::nullopt;
}

}  // namespace Ombrix::detail
