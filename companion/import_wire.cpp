#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "companion/import_wire.h"
#include "companion/json_number.h"
#include "platform/translation.h"
#include "storage/json_limits.h"
#include "storage/json_text.h"

namespace Ombrix::detail {
namespace {

using nlohmann::json;

std::string compact(const json& value, json::error_handler_t invalidText) {
  return value.dump(-1, ' ', false, invalidText);
}

// What the outcome needs from an answer. An answer that is not a JSON object gives all of it
// empty, as an empty object would.
struct Answer {
  long added = 0;
  long duplicates = 0;
  long failed = 0;
  std::optional<std::string> error;  // the top-level "error" string
  std::vector<std::string> errors;   // the items' "error" strings, when every item is an object
};

// Walks the answer as the parser reads it and keeps only what Answer holds, so an answer costs
// little more memory than the texts kept from it, whatever its shape (a tree of every value
// would cost up to 30 bytes of memory per byte of answer, and 80 per "[" of nesting). A key
// given twice counts by its last value, as in a parsed object.
class AnswerReader final : public json::json_sax_t {
 public:
  Answer answer;
  bool topIsObject = false;

  bool null() override { return scalar(json()); }
  bool boolean(bool value) override { return scalar(json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(json(value)); }
  bool binary(binary_t&) override { return scalar(json()); }
  bool string(string_t& value) override {
    if (depth_ == 1 && topIsObject && key_ == "error") {
      answer.error = std::move(value);
      return true;
    }
    if (inItem_ && depth_ == 3 && itemKey_ == "error") {
      itemError_ = std::move(value);
      return true;
    }
    return scalar(json());  // only its type matters anywhere else
  }

  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject = true;
    if (elementOfItems()) {
      inItem_ = true;
      itemError_.reset();
    } else {
      container();
    }
    return ++depth_ <= JsonLimits::kMaxDepth;  // a real answer nests three deep
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1 && topIsObject && key_ == "items") {
      inItems_ = true;
      allObjects_ = true;
      itemErrors_.clear();
    } else {
      container();
    }
    return ++depth_ <= JsonLimits::kMaxDepth;  // a real answer nests three deep
  }
  bool key(string_t& value) override {
    if (depth_ == 1)
      key_ = std::move(value);
    else if (inItem_ && depth_ == 3)
      itemKey_ = std::move(value);
    return true;
  }
  bool end_object() override {
    --depth_;
    if (inItem_ && depth_ == 2) {
      if (itemError_) itemErrors_.push_back(std::move(*itemError_));
      inItem_ = false;
    }
    return true;
  }
  bool end_array() override {
    --depth_;
    if (inItems_ && depth_ == 1) {
      answer.errors = allObjects_ ? std::move(itemErrors_) : std::vector<std::string>();
      itemErrors_.clear();
      inItems_ = false;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:

  bool elementOfItems() const { return inItems_ && depth_ == 2; }

  // A value that is not a string, or a string nobody reads.
  bool scalar(const json& value) {
    if (depth_ == 1 && topIsObject) topLevel(value);
    if (elementOfItems()) allObjects_ = false;  // only objects can be items
    if (inItem_ && depth_ == 3 && itemKey_ == "error") itemError_.reset();
    return true;
  }
  // An object or array met anywhere but as an item.
  void container() {
    if (depth_ == 1 && topIsObject) topLevel(json());
    if (elementOfItems()) allObjects_ = false;
    if (inItem_ && depth_ == 3 && itemKey_ == "error") itemError_.reset();
  }
  // A top-level value other than a string or the "items" array: it replaces what its key held.
  void topLevel(const json& value) {
    const long number = integralNumber(value).value_or(0);
    if (key_ == "added") answer.added = number;
    if (key_ == "duplicates") answer.duplicates = number;
    if (key_ == "failed") answer.failed = number;
    if (key_ == "error") answer.error.reset();
    if (key_ == "items") answer.errors.clear();
  }

  std::size_t depth_ = 0;
  std::string key_;  // the top-level key whose value comes next
  bool inItems_ = false;
  bool allObjects_ = true;
  std::vector<std::string> itemErrors_;
  bool inItem_ = false;
  std::string itemKey_;
  std::optional<std::string> itemError_;
};

Answer read(const std::string& body) {
  if (JsonText::nulAt(body) != std::string::npos) return {};
  AnswerReader reader;
  if (!json::sax_parse(body, &reader) || !reader.topIsObject) return {};
  return std::move(reader.answer);
}

}  // namespace

std::string requestBody(const std::vector<std::filesystem::path>& urls) {
  json items = json::array();
  for (const std::filesystem::path& url : urls) {
    json item = {{"path", url.string()}};
    try {
      (void)compact(item, json::error_handler_t::strict);
    } catch (const json::type_error&) {
      // Linux names may be any bytes; say which one, with the bad bytes shown as U+FFFD.
      std::string shown = compact(json(url.filename().string()), json::error_handler_t::replace);
      shown = json::parse(shown).get<std::string>();
      throw Problem::failed(Tr::format(Tr::tr("“%s”的路径不是 UTF-8 文本，无法交给 Ombrix"), {shown}));
    }
    items.push_back(std::move(item));
  }
  const std::string plain = compact(json{{"items", std::move(items)}}, json::error_handler_t::strict);

  return JsonText::escapeSlashes(plain);
}

Outcome outcomeFrom(long status, const std::string& body) {
  // The body is read before the status: a refusal carries its reason in it.
  Answer answer = read(body);
  if (status != 200) throw Problem::failed(answer.error.value_or(Tr::tr("Ombrix 拒绝了请求")));
  // No count of files can be below zero: such an answer is not one to report as a result.
  if (answer.added < 0 || answer.duplicates < 0 || answer.failed < 0)
    throw Problem::failed(Tr::tr("Ombrix 的回答有误（数量是负数）"));

  Outcome outcome;
  outcome.added = answer.added;
  outcome.duplicates = answer.duplicates;
  outcome.failed = answer.failed;
  outcome.errors = std::move(answer.errors);
  return outcome;
}

}  // namespace Ombrix::detail
