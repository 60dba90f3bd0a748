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
};

}  // namespace
}  // namespace Actions

TANDREL_OWN_MODULE(Actions::NameOrder, Actions::IcuNameOrder)
