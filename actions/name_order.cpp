#include "actions/name_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/own_module.h"

namespace Actions {
namespace {

// Built once; ICU collators are safe to use from several threads through their const interface.
const icu::Collator* finderOrder() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    made->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);  // NFD and NFC names alike
    made->setStrength(icu::Collator::TERTIARY);
    return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::Collator>();
  }();
  return collator.get();
}

// The same order without its tie-break on case, for sort keys.
const icu::Collator* caseBlindOrder() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    const icu::Collator* full = finderOrder();
    std::unique_ptr<icu::Collator> made(full ? full->clone() : nullptr);
    if (made) made->setStrength(icu::Collator::SECONDARY);
    return made;
  }();
  return collator.get();
}

class IcuNameOrder final : public NameOrder {
 public:
  void sort(std::vector<std::string>& names) override {
    const icu::Collator* collator = finderOrder();
    if (collator == nullptr) {
      std::stable_sort(names.begin(), names.end());
      return;
    }
    // One short sort key per name at secondary strength (everything but case), compared as
    // bytes; the full comparison only breaks ties between names that differ in case alone. This
    // orders exactly as full comparisons do, at a fraction of their cost.
    struct Keyed {
      std::string key;
      icu::UnicodeString text;
      std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    const icu::Collator* primary = caseBlindOrder();
    for (std::string& name : names) {
      Keyed entry{{}, icu::UnicodeString::fromUTF8(name), std::move(name)};
      uint8_t buffer[256];
      const int32_t length = primary ? primary->getSortKey(entry.text, buffer, sizeof buffer) : 0;
      if (length > int32_t(sizeof buffer)) {
        entry.key.resize(size_t(length));
        primary->getSortKey(entry.text, reinterpret_cast<uint8_t*>(entry.key.data()), length);
      } else {
        entry.key.assign(reinterpret_cast<const char*>(buffer), size_t(std::max(length, 0)));
      }
      keyed.push_back(std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [collator](const Keyed& a, const Keyed& b) {
      if (const int order = a.key.compare(b.key); order != 0) return order < 0;
      UErrorCode status = U_ZERO_ERROR;
      return collator->compare(a.text, b.text, status) == UCOL_LESS;
    });
    for (size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].name);
  }

  void keepFirst(std::vector<std::string>& names, std::size_t count) override {
    if (names.size() <= count) {
      sort(names);
      return;
    }
    const icu::Collator* collator = finderOrder();
    // Names that compare equal keep their listed order, as in sort().
    const auto before = [&](size_t a, size_t b) {
      if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult order = collator->compareUTF8(names[a], names[b], status);
        if (order != UCOL_EQUAL) return order == UCOL_LESS;
      } else if (const int order = names[a].compare(names[b]); order != 0) {
        return order < 0;
      }
      return a < b;
    };
    // The first `count` so far, as a heap with the last of them on top: most names are compared
    // once, with that one, and go no further.
    std::vector<size_t> first;
    first.reserve(count);
    for (size_t i = 0; i < names.size() && count > 0; ++i) {
      if (first.size() < count) {
        first.push_back(i);
        std::push_heap(first.begin(), first.end(), before);
      } else if (before(i, first.front())) {
        std::pop_heap(first.begin(), first.end(), before);
        first.back() = i;
        std::push_heap(first.begin(), first.end(), before);
      }
    }
    std::sort_heap(first.begin(), first.end(), before);
    std::vector<std::string> kept;
    kept.reserve(first.size());
    for (size_t i : first) kept.push_back(std::move(names[i]));
    names = std::move(kept);
  }
};

}  // namespace
}  // namespace Actions

TANDREL_OWN_MODULE(Actions::NameOrder, Actions::IcuNameOrder)
