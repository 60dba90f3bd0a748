#include "images/picture_read.h"

#include <algorithm>

#include "images/format.h"
#include "images/icns.h"
#include "images/picture_kind.h"
#include "platform/file_io.h"
#include "platform/translation.h"

using vips::VImage;

namespace Images::Vips {
namespace {

// Icon files are small; anything past this is not an icon we would read.
constexpr std::size_t maxIcnsBytes = 64u << 20;

// ImageMagick reads only bytes we hand it: a BMP or ICO file is read whole, and the largest
// within the pixel limit (four bytes a pixel, uncompressed) is a little over 1 GiB.
constexpr std::size_t maxMagickBytes = std::size_t(maxPixels) * 4 + (1u << 20);

bool isIcns(const std::filesystem::path& url) { return lowerExtension(url) == "icns"; }

std::optional<Icns::Image> icnsImage(const std::filesystem::path& url) {
  const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(url, maxIcnsBytes);
  if (!file.ok()) return std::nullopt;
  return Icns::firstImage(file.bytes);
}

std::optional<PictureKind> kindOf(const std::filesystem::path& url) {
  const Platform::FileIO::WholeFile head = Platform::FileIO::readStart(url, pictureKindBytes);
  return head.ok() ? pictureKind(head.bytes) : std::nullopt;
}

// The loader of a Header read through ImageMagick, as libvips names it.
constexpr const char* magickLoader = "magickload_buffer";

bool readByImageMagick(PictureKind kind) { return kind == PictureKind::bmp || kind == PictureKind::ico; }

// An icon's element holds a PNG or a JPEG 2000 file; anything else in it is no picture.
std::optional<PictureKind> payloadKind(const std::string& encoded) {
  const std::optional<PictureKind> kind = pictureKind(encoded);
  if (kind == PictureKind::png || kind == PictureKind::jpeg2000) return kind;
  return std::nullopt;
}

// Bytes that libvips reads in place, for as long as an image made from them is used.
class Bytes {
 public:
  explicit Bytes(std::string_view bytes) : blob_(vips_blob_new(nullptr, bytes.data(), bytes.size())) {}
  ~Bytes() { vips_area_unref(VIPS_AREA(blob_)); }
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  VipsBlob* blob() const { return blob_; }

 private:
  VipsBlob* blob_;
};

// ImageMagick chooses its reader by the content, and the kind we saw only tells what the first
// bytes say: what it read is checked too, where libvips records it, so that nothing but a BMP or
// an icon comes back.
bool readAsBmpOrIcon(const VImage& image) {
  if (image.get_typeof("magick-format") == 0) return true;
  const std::string_view format = image.get_string("magick-format");
  return format == "BMP" || format == "BMP2" || format == "BMP3" || format == "ICO" || format == "ICON";
}

// A buffer is decoded by the loader of the kind it begins with, never by one libvips would choose
// from its content: ImageMagick's buffer loader is open, and it reads nearly anything.
VImage fromBuffer(const Bytes& bytes, PictureKind kind, vips::VOption* options) {
  VImage image;
  switch (kind) {
    case PictureKind::png: return VImage::pngload_buffer(bytes.blob(), options);
    case PictureKind::jpeg2000: return VImage::jp2kload_buffer(bytes.blob(), options);
    case PictureKind::bmp:
    case PictureKind::ico:
      image = VImage::magickload_buffer(bytes.blob(), options);
      if (!readAsBmpOrIcon(image)) throw vips::VError("not a BMP or icon");
      return image;
    default:  // read from their files, never from buffers
      delete options;
      throw vips::VError("no picture kind for a buffer");
  }
}

// Read from start to end once, and a cut-off picture is an error rather than grey rows.
vips::VOption* streamOptions() {
  return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

PixelSize headerSize(const VImage& image) {
  PixelSize size{image.width(), image.height()};
  if (image.get_typeof(VIPS_META_ORIENTATION) != 0 && image.get_int(VIPS_META_ORIENTATION) > 4)
    std::swap(size.width, size.height);
  return size;
}

// Decoding options shared by every path: stay within the box, never enlarge, and treat a
// cut-off file as broken rather than padding it with grey. CMYK comes back as sRGB; an RGB
// picture keeps its own colour profile, which the writers carry into the output.
vips::VOption* thumbnailOptions(int limit) {
  return VImage::option()->set("height", limit)->set("size", VIPS_SIZE_DOWN)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// libvips tells of oddities it got past (extra bytes in a JPEG, an unknown chunk) as GLib
// warnings; inside a file manager or a script they are noise, so they show only when asked for.
void warnWhenDebugging(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  const char* debug = g_getenv("TDL_DEBUG");
  if (debug != nullptr && *debug != '\0') g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

bool startVips() {
  static bool started = [] {
    g_log_set_handler("VIPS", G_LOG_LEVEL_WARNING, warnWhenDebugging, nullptr);
    if (VIPS_INIT("tandrel") != 0) return false;
    // A picture's content chooses its loader, and libvips has loaders that reach far beyond a
    // picture: SVG includes neighbouring files, PDF, FITS, OpenSlide, the vips format and
    // ImageMagick read much more. Only the loaders of the kinds we read stay open. ImageMagick
    // stays open for buffers alone, which fromBuffer hands it only when they begin as a BMP or
    // an icon does; libvips 8.14 and later name its class after ImageMagick 6 or 7.
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* allowed : {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadNsgif",
                                "VipsForeignLoadWebp", "VipsForeignLoadTiff", "VipsForeignLoadHeif",
                                "VipsForeignLoadJp2k", "VipsForeignLoadMagickBuffer", "VipsForeignLoadMagick7Buffer"})
      vips_operation_block_set(allowed, FALSE);
    // One picture at a time, each read once: a cache of operations only holds memory.
    vips_cache_set_max(0);
    return true;
  }();
  return started;
}

std::optional<Header> measure(const std::filesystem::path& url) {
  if (!startVips()) return std::nullopt;
  try {
    if (isIcns(url)) {
      const std::optional<Icns::Image> icon = icnsImage(url);
      if (!icon) return std::nullopt;
      if (icon->encoded.empty()) return Header{{icon->width, icon->height}, "icns"};
      const std::optional<PictureKind> kind = payloadKind(icon->encoded);
      if (!kind) return std::nullopt;
      const Bytes payload(icon->encoded);
      const VImage image = fromBuffer(payload, *kind, VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
      return Header{{image.width(), image.height()}, "icns"};
    }
    const std::optional<PictureKind> kind = kindOf(url);
    if (!kind) return std::nullopt;
    if (readByImageMagick(*kind)) {
      const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(url, maxMagickBytes);
      if (!file.ok()) return std::nullopt;
      const Bytes bytes(file.bytes);
      return Header{headerSize(fromBuffer(bytes, *kind, nullptr)), magickLoader};
    }
    // Only the loaders of the kinds we read can run (startVips blocks the rest), so the one
    // libvips chooses by the content is one of ours.
    VImage image = VImage::new_from_file(url.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const char* loader = image.get_typeof(VIPS_META_LOADER) != 0 ? image.get_string(VIPS_META_LOADER) : "";
    return Header{headerSize(image), loader};
  } catch (const vips::VError&) {
    vips_error_clear();
    return std::nullopt;
  }
}

VImage load(const std::filesystem::path& url, std::optional<long> maxSide) {
  const std::optional<Header> header = measure(url);
  if (!header) throw fail(url, Tr::tr("“%s”不是能读的图片"));
  return load(url, *header, maxSide);
}

VImage load(const std::filesystem::path& url, const Header& header, std::optional<long> maxSide) {
  const long longest = std::max(header.displayed.width, header.displayed.height);
  if (longest < 1) throw fail(url, Tr::tr("“%s”不是能读的图片"));
  if (!withinPixelLimit(header.displayed.width, header.displayed.height))
    throw fail(url, Tr::tr("“%s”读取失败：图片超过 2.68 亿像素"));
  const int limit = int(std::clamp(maxSide ? std::min(longest, *maxSide) : longest, 1L, 10000000L));
  try {
    if (header.loader == "icns") {
      const std::optional<Icns::Image> icon = icnsImage(url);
      if (!icon) throw fail(url, Tr::tr("“%s”读取失败"));
      if (!icon->encoded.empty()) {
        // The image reads the bytes in place, and they go with this scope: the icon is decoded
        // now. Loaded as a plain picture, so that a cut-off payload fails as a cut-off file does.
        const std::optional<PictureKind> kind = payloadKind(icon->encoded);
        if (!kind) throw fail(url, Tr::tr("“%s”读取失败"));
        const Bytes bytes(icon->encoded);
        return fromBuffer(bytes, *kind, streamOptions()).thumbnail_image(limit, thumbnailOptions(limit)).copy_memory();
      } else {
        VipsImage* pixels = vips_image_new_from_memory_copy(icon->rgba.data(), icon->rgba.size(), icon->width,
                                                            icon->height, 4, VIPS_FORMAT_UCHAR);
        if (pixels == nullptr) throw vips::VError();
        VImage rgba(pixels);
        rgba = rgba.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        return rgba.thumbnail_image(limit, thumbnailOptions(limit)).copy_memory();
      }
    } else if (header.loader == magickLoader) {
      const Platform::FileIO::WholeFile file = Platform::FileIO::readWhole(url, maxMagickBytes);
      const std::optional<PictureKind> kind = file.ok() ? pictureKind(file.bytes) : std::nullopt;
      if (!kind || !readByImageMagick(*kind)) throw fail(url, Tr::tr("“%s”读取失败"));
      const Bytes bytes(file.bytes);
      return fromBuffer(bytes, *kind, nullptr).thumbnail_image(limit, thumbnailOptions(limit)).copy_memory();
    } else if (header.loader.starts_with("heifload")) {
      // Shrinking a HEIF file by name may use the small preview stored in it; this always
      // renders from the full picture.
      VImage full = VImage::new_from_file(url.c_str(), streamOptions());
      return full.thumbnail_image(limit, thumbnailOptions(limit));
    }
    return VImage::thumbnail(url.c_str(), limit, thumbnailOptions(limit));
  } catch (const vips::VError&) {
    vips_error_clear();
    throw fail(url, Tr::tr("“%s”读取失败"));
  }
}

VImage decoded(const std::filesystem::path& url, const VImage& picture) {
  try {
    return picture.copy_memory();
  } catch (const vips::VError&) {
    vips_error_clear();
    throw fail(url, Tr::tr("“%s”读取失败"));
  }
}

}  // namespace Images::Vips
