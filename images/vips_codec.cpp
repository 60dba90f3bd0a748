#include "images/vips_codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "images/picture_read.h"
#include "images/picture_write.h"
#include "platform/own_module.h"
#include "platform/translation.h"

namespace Images::Vips {
namespace {

std::filesystem::path folderOf(const std::filesystem::path& source) { return source.parent_path(); }
std::string baseOf(const std::filesystem::path& source) { return source.stem().string(); }

Header measured(const std::filesystem::path& source) {
  const std::optional<Header> header = measure(source);
  if (!header) throw fail(source, Tr::tr("“%s”不是能读的图片"));
  return *header;
}

long longestOf(const Header& header) { return std::max(header.displayed.width, header.displayed.height); }

// "icon@2x" names a rendering of "icon"; only the last such suffix is cut.
std::string withoutScaleSuffix(std::string base) {
  const size_t n = base.size();
  if (n >= 3 && base[n - 3] == '@' && base[n - 2] >= '1' && base[n - 2] <= '3' && base[n - 1] == 'x')
    base.resize(n - 3);
  return base;
}

// Loads and writes in one stream. When the write fails, the picture is decoded once more on
// its own, so that a broken source is reported as 读取失败 rather than as a failed write.
std::filesystem::path loadAndWrite(const std::filesystem::path& source, const Header& header,
                                   std::optional<long> maxSide, const std::string& name, Format format) {
  vips::VImage picture = load(source, header, maxSide);
  try {
    return write(picture, folderOf(source), name, format);
  } catch (const Actions::Failure&) {
    decoded(source, load(source, header, maxSide));
    throw;
  }
}

// A FIFO would block its reader until some writer comes, and a device such as /dev/zero never
// ends: only regular files (or links to them) are handed to a decoder. Missing files are not
// told apart here.
bool isOtherThanRegular(const std::filesystem::path& url) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(url, error);
  const std::filesystem::file_type type = status.type();
  return !error && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found;
}

}  // namespace

void VipsCodec::ready(const std::filesystem::path& source) {
  if (isOtherThanRegular(source)) throw fail(source, Tr::tr("“%s”读取失败"));
  // A picture that went away, or is closed to us, says so instead of passing for a broken one.
  const int fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw fail(source, Tr::tr("“%s”读取失败：%s"), std::generic_category().message(errno));
  ::close(fd);
  if (!startVips()) throw fail(source, Tr::tr("“%s”读取失败：libvips 无法启动"));
}

std::optional<PixelSize> VipsCodec::pixelSize(const std::filesystem::path& url) {
  if (isOtherThanRegular(url)) return std::nullopt;
  const std::optional<Header> header = measure(url);
  if (!header) return std::nullopt;
  return header->displayed;
}

std::filesystem::path VipsCodec::convert(const std::filesystem::path& source, Format to) {
  ready(source);
  return loadAndWrite(source, measured(source), std::nullopt, baseOf(source) + "." + std::string(to.ext()), to);
}

std::filesystem::path VipsCodec::resize(const std::filesystem::path& source, Resize request) {
  ready(source);
  const Header header = measured(source);
  const std::int64_t longest = longestOf(header);
  std::int64_t target = request.value;
  if (request.kind == Resize::Kind::percent) {
    const std::int64_t product = std::int64_t(request.value) * longest;
    target = product >= 100 ? product / 100 : 1;
  }
  if (target >= longest) throw fail(source, Tr::tr("“%s”已经不大于 %s，不用缩小"), request.label());

  const Format format = Format::of(source).value_or(Format::png);
  const std::string name = baseOf(source) + " " + request.label() + "." + std::string(format.ext());
  return loadAndWrite(source, header, long(target), name, format);
}

std::vector<std::filesystem::path> VipsCodec::exportScales(const std::filesystem::path& source) {
  ready(source);
  const Header header = measured(source);
  const std::string stem = withoutScaleSuffix(baseOf(source));
  const Format format = Format::of(source) == Format::jpg ? Format::jpg : Format::png;
  const long longest = longestOf(header);

  std::vector<std::filesystem::path> written;
  for (int k = 1; k <= 3; ++k) {
    const long side = std::max(1L, long(std::lround(double(longest) * k / 3.0)));
    const std::string name = stem + "@" + std::to_string(k) + "x." + std::string(format.ext());
    written.push_back(loadAndWrite(source, header, side, name, format));
  }
  return written;
}

}  // namespace Images::Vips

TANDREL_OWN_MODULE(Images::Codec, Images::Vips::VipsCodec)
