#include "hosts/common/menu_walk.h"

namespace Hosts {

std::string escapeMnemonics(const std::string& title, char marker) {
  std::string label;
  label.reserve(title.size() + 2);
  for (char c : title) {
    if (c == marker) label += marker;
    label += c;
  }
  return label;
}

}  // namespace Hosts
