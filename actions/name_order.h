#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Actions {

// The Finder's order of names: digit runs by value, case and width only breaking ties between
// otherwise equal names, the same on every machine whatever its locale. It lives in
// libtandrel-collation.so, loaded when there are two names or more to order
// (Platform::ownModule<Actions::NameOrder>): ICU is the largest part of a process's start-up,
// and most menus order nothing.
class NameOrder {
 public:
  static constexpr const char* moduleName = "libtandrel-collation.so";

  // Sorts the names in that order; names that compare equal keep their order.
  virtual void sort(std::vector<std::string>& names) = 0;
  // Keeps only the first `count` names of that order, sorted: the same as sorting and cutting
  // the rest, at a cost that grows with the names but not with sorting them all.
  virtual void keepFirst(std::vector<std::string>& names, std::size_t count) = 0;

 protected:
  ~NameOrder() = default;
};

}  // namespace Actions
