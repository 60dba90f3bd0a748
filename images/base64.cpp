#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "images/base64.h"
#include "images/operations.h"
#include "platform/file_io.h"
#include "platform/mime_registry.h"

namespace Images {
namespace {

// Ten million bytes, as the user reads "10 MB"; it also bounds the work on the calling thread.
constexpr std::size_t sizeLimit = 10'000'000;
constexpr std::string_view tooLarge = "超过 10 MB，转成 Base64 太长了";
constexpr std::string_view unreadable = "读取失败";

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

std::string base64(const std::filesystem::path& url, bool dataURI) {
  // Regular files only: a FIFO would block the read, a device such as /dev/zero never ends.
  const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(url, sizeLimit);
  if (file.status == Platform::FileIO::WholeFile::Status::tooLarge) throw fail(url, tooLarge);
  if (!file.ok()) throw fail(url, unreadable);

  std::string text = dataURI ? "data:" + mimeType(url) + ";base64," : std::string();
  appendBase64(text, file.bytes);
  return text;
}

}  // namespace Images
