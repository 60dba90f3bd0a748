#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

#include "images/base64.h"
#include "images/clipboard_texts.h"
#include "images/named_failure.h"
#include "platform/file_io.h"
#include "platform/mime_registry.h"
#include "platform/translation.h"

namespace Images {
namespace {

// Ten million bytes, as the user reads "10 MB"; it also bounds the work on the calling thread.
constexpr std::size_t sizeLimit = 10'000'000;

// The most text all pictures of one request put on the clipboard together: far more than any
// use of a data URI needs, and a bound on the memory that one choice of the menu may take.
constexpr std::size_t totalLimit = std::size_t(64) << 20;
constexpr const char* tooLongInAll = Tr::trNoop("Base64 文字合计超过 64 MB，太长了，剪贴板没有改动");

constexpr std::size_t encodedLength(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<char, 2 * 4096> pairTable = [] {
  std::array<char, 2 * 4096> table{};
  for (std::size_t i = 0; i < 4096; ++i) {
    table[2 * i] = alphabet[i >> 6];
    table[2 * i + 1] = alphabet[i & 63];
  }
  return table;
}();

// The registry's MIME type for the name's extension alone (never the contents), or
// "application/octet-stream" when the registry does not know the extension.
std::string mimeType(const std::filesystem::path& url) {
  const std::string fallback = "application/octet-stream";
  const std::string ext = url.extension().string();
  if (ext.size() < 2) return fallback;
  const std::string type = Platform::mimeTypeForName("file" + ext);
  return type.empty() ? fallback : type;
}

}  // namespace

// Two output characters per lookup in a table of all 4096 twelve-bit values (8 KB, stays in
// the L1 cache). Measured against GLib's g_base64_encode on the same bytes in bench/base64.
void appendBase64(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* to = out.data() + start;
  const std::size_t whole = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, to += 4) {
    const std::uint32_t v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
    std::memcpy(to, &pairTable[2 * (v >> 12)], 2);
    std::memcpy(to + 2, &pairTable[2 * (v & 0xFFF)], 2);
  }
  if (const std::size_t rest = bytes.size() - whole; rest > 0) {
    const std::uint32_t v = in[whole] << 16 | (rest == 2 ? in[whole + 1] << 8 : 0);
    to[0] = alphabet[v >> 18];
    to[1] = alphabet[(v >> 12) & 63];
    if (rest == 2) to[2] = alphabet[(v >> 6) & 63];
  }
}

namespace {

// Appends the text of one picture to `out`, which stays within totalLimit.
void appendPictureText(std::string& out, const std::filesystem::path& url, bool dataURI) {
  // Regular files only: a FIFO would block the read, a device such as /dev/zero never ends.
  const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(url, sizeLimit);
  if (file.status == Platform::FileIO::WholeFile::Status::tooLarge) throw fail(url, Tr::tr("“%s”超过 10 MB，转成 Base64 太长了"));
  if (file.status == Platform::FileIO::WholeFile::Status::failed)  // gone, closed to us: say so
    throw fail(url, Tr::tr("“%s”读取失败：%s"), std::generic_category().message(file.error));
  if (!file.ok()) throw fail(url, Tr::tr("“%s”读取失败"));

  const std::string prefix = dataURI ? "data:" + mimeType(url) + ";base64," : std::string();
  if (out.size() + prefix.size() + encodedLength(file.bytes.size()) > totalLimit)
    throw Actions::Failure(Tr::tr(tooLongInAll));
  out += prefix;
  appendBase64(out, file.bytes);
}

}  // namespace

std::string base64(const std::filesystem::path& url, bool dataURI) {
  std::string text;
  appendPictureText(text, url, dataURI);
  return text;
}

std::string base64Lines(const std::vector<std::filesystem::path>& urls, bool dataURI) {
  // Room for the whole text from the start, as the sizes are now: growing it would copy it, and
  // for a while hold it twice.
  std::size_t expected = 0;
  for (const auto& url : urls) {
    struct stat info {};
    if (::stat(url.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::size_t(info.st_size) <= sizeLimit)
      expected += encodedLength(std::size_t(info.st_size)) + 64;  // the line break and a data URI's prefix
  }
  std::string text;
  text.reserve(std::min(expected, totalLimit));
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (i > 0) text += '\n';
    appendPictureText(text, urls[i], dataURI);
  }
  return text;
}

}  // namespace Images
