#pragma once

#include <exception>
#include <string>

namespace Actions {

// The system's one error value: a finished, user-facing message, shown unchanged.
struct Failure : std::exception {
  std::string description;

  explicit Failure(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
};

}  // namespace Actions
