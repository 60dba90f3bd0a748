// The codec-free half of the image tools: wording, labels, the clipboard size text, and
// forwarders that load the codec module on first use.
#include "images/operations.h"

#include <exception>
#include <system_error>

#include "images/codec_module.h"
#include "platform/own_module.h"

namespace Images {
namespace {

// The module's codec, or the loader's reason why there is none. Tried again on every call
// while it fails, so a module installed later is picked up.
detail::Codec* codec(std::string* reason) {
  try {
    auto entry = reinterpret_cast<detail::CodecEntry>(
        Platform::ownModuleSymbol(detail::moduleName, detail::codecSymbol));
    return entry();
  } catch (const std::exception& error) {
    if (reason) *reason = error.what();
    return nullptr;
  }
}

// A FIFO would block its reader until some writer comes, and a device such as /dev/zero never
// ends: only regular files (or links to them) are handed to a decoder. Missing files are left
// to the decoder, which words them as no readable picture.
bool isOtherThanRegular(const std::filesystem::path& url) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(url, error);
  const std::filesystem::file_type type = status.type();
  return !error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found;
}

detail::Codec& codecFor(const std::filesystem::path& source) {
  if (isOtherThanRegular(source)) throw fail(source, "读取失败");
  std::string reason;
  if (detail::Codec* found = codec(&reason)) return *found;
  throw fail(source, "读取失败：图片模块无法载入（" + reason + "）");
}

}  // namespace

std::string Resize::label() const {
  return kind == Kind::percent ? std::to_string(value) + "%" : std::to_string(value);
}

Actions::Failure fail(const std::filesystem::path& url, std::string_view message) {
  return Actions::Failure("\u201c" + url.filename().string() + "\u201d" + std::string(message));
}

std::optional<PixelSize> pixelSize(const std::filesystem::path& url) {
  if (isOtherThanRegular(url)) return std::nullopt;
  detail::Codec* found = codec(nullptr);
  return found ? found->pixelSize(url) : std::nullopt;
}

std::filesystem::path convert(const std::filesystem::path& source, Format to) {
  return codecFor(source).convert(source, to);
}

std::filesystem::path resize(const std::filesystem::path& source, Resize request) {
  return codecFor(source).resize(source, request);
}

std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source) {
  return codecFor(source).exportScales(source);
}

std::filesystem::path makeICNS(const std::filesystem::path& source) {
  return codecFor(source).makeICNS(source);
}

std::string sizeText(const std::vector<std::filesystem::path>& urls) {
  std::string text;
  for (const auto& url : urls) {
    const std::optional<PixelSize> size = pixelSize(url);
    if (!size) continue;
    if (!text.empty()) text += '\n';
    if (urls.size() != 1) text += url.filename().string() + " ";
    text += std::to_string(size->width) + "\u00d7" + std::to_string(size->height);
  }
  return text;
}

}  // namespace Images
