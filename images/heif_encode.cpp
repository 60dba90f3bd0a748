#include "images/heif_encode.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_io.h"

namespace Images::Vips {
namespace {

// The platform's quality 0.9, calibrated on 15 and 18 megapixel photos (bench/images/run.sh):
// the fastest encoder settings whose files are no larger than our JPEG at quality 90 and
// whose PSNR against the source is within 1 dB of that JPEG's.
constexpr int hevcQuality = 56;
constexpr const char* hevcPreset = "ultrafast";
constexpr int av1Quality = 87;
constexpr int av1Speed = 9;
// SVT-AV1 4, where libheif has its plugin (Debian unstable), calibrated the same way and against
// aom's file (bench/images/avif.sh): at these settings it is as close to the photo as aom's (PSNR
// within 0.1 dB, the same SSIM) and 5% smaller. Speeds above 9 are 9 for a single picture.
constexpr int svtQuality = 90;
constexpr int svtSpeed = 9;

void check(heif_error error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(error.message ? error.message : "libheif");
}

template <auto release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const { release(handle); }
};
using Context = std::unique_ptr<heif_context, Releaser<heif_context_free>>;
using Encoder = std::unique_ptr<heif_encoder, Releaser<heif_encoder_release>>;
using Image = std::unique_ptr<heif_image, Releaser<heif_image_release>>;
using Handle = std::unique_ptr<heif_image_handle, Releaser<heif_image_handle_release>>;
using Options = std::unique_ptr<heif_encoding_options, Releaser<heif_encoding_options_free>>;

// Where the encoded file goes, and the errno of a write that failed there.
struct Output {
  int descriptor;
  int error = 0;
};

heif_error writeToDescriptor(heif_context*, const void* data, size_t size, void* userdata) {
  Output& output = *static_cast<Output*>(userdata);
  output.error = Platform::FileIO::writeAll(output.descriptor, {static_cast<const char*>(data), size});
  if (output.error == 0) return {heif_error_Ok, heif_suberror_Unspecified, "ok"};
  return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write"};
}

enum class Encoding { hevc, av1, svt };

// The encoder for a format: for AV1, SVT-AV1 where its plugin is there and recent enough.
Encoder encoderFor(heif_context* context, Format format, Encoding& encoding) {
  heif_encoder* encoder = nullptr;
  if (format == Format::avif) {
    // SVT-AV1 writes its settings to standard error for every picture unless its log level says
    // errors only; it reads the level when an encoder starts. A level the user set is kept.
    static const bool quiet = setenv("SVT_LOG", "1", 0) == 0;
    (void)quiet;
    const heif_encoder_descriptor* svt = nullptr;
    if (heif_get_encoder_descriptors(heif_compression_AV1, "svt", &svt, 1) == 1 &&
        heif_encoder_descriptor_get_name(svt) != nullptr && svtBeatsAom(heif_encoder_descriptor_get_name(svt)) &&
        heif_context_get_encoder(context, svt, &encoder).code == heif_error_Ok && encoder != nullptr) {
      encoding = Encoding::svt;
      return Encoder(encoder);
    }
  }
  const heif_compression_format compression = format == Format::heic ? heif_compression_HEVC : heif_compression_AV1;
  if (heif_context_get_encoder_for_format(context, compression, &encoder).code != heif_error_Ok || encoder == nullptr)
    throw NoEncoder{};
  encoding = format == Format::heic ? Encoding::hevc : Encoding::av1;
  return Encoder(encoder);
}

void configure(heif_encoder* encoder, Encoding encoding) {
  const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
  if (encoding == Encoding::hevc) {
    check(heif_encoder_set_parameter_string(encoder, "preset", hevcPreset));
    check(heif_encoder_set_lossy_quality(encoder, hevcQuality));
  } else if (encoding == Encoding::svt) {
    check(heif_encoder_set_parameter_integer(encoder, "speed", svtSpeed));
    check(heif_encoder_set_parameter_integer(encoder, "threads", threads));
    check(heif_encoder_set_lossy_quality(encoder, svtQuality));
  } else {
    check(heif_encoder_set_parameter_integer(encoder, "speed", av1Speed));
    check(heif_encoder_set_parameter_integer(encoder, "threads", threads));
    check(heif_encoder_set_lossy_quality(encoder, av1Quality));
  }
}

// Fills the interleaved plane from the picture's pipeline, decoding on all cores in strips: the
// plane is the only whole copy of the picture this side of the encoder.
struct PlaneTarget {
  uint8_t* plane;
  size_t stride;
  size_t rowBytes;
};

int copyStrip(VipsRegion* region, VipsRect* area, void* target) {
  const auto* into = static_cast<const PlaneTarget*>(target);
  for (int y = area->top; y < area->top + area->height; ++y)
    std::memcpy(into->plane + size_t(y) * into->stride, VIPS_REGION_ADDR(region, 0, y), into->rowBytes);
  return 0;
}

void copyPixels(const vips::VImage& picture, uint8_t* plane, int stride) {
  PlaneTarget target{plane, size_t(stride), size_t(picture.width()) * size_t(picture.bands())};
  if (vips_sink_disc(picture.get_image(), copyStrip, &target) != 0) throw vips::VError();
}

}  // namespace

void encodeHeif(vips::VImage& picture, Format format, int descriptor) {
  Context context(heif_context_alloc());
  if (!context) throw std::runtime_error("libheif");

  Encoding encoding{};
  Encoder encoder = encoderFor(context.get(), format, encoding);
  configure(encoder.get(), encoding);

  const int width = picture.width(), height = picture.height(), bands = picture.bands();
  if (picture.format() != VIPS_FORMAT_UCHAR || (bands != 3 && bands != 4))
    throw std::runtime_error("expects 8-bit RGB or RGBA");
  heif_image* rawImage = nullptr;
  check(heif_image_create(width, height, heif_colorspace_RGB,
                          bands == 4 ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage));
  Image image(rawImage);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  copyPixels(picture, plane, stride);

  if (picture.get_typeof(VIPS_META_ICC_NAME) != 0) {
    size_t length = 0;
    const void* profile = picture.get_blob(VIPS_META_ICC_NAME, &length);
    check(heif_image_set_raw_color_profile(image.get(), "prof", profile, length));
  }

  picture = vips::VImage();  // the encoder works from its own copy; let ours go

  Options options(heif_encoding_options_alloc());
  options->save_alpha_channel = 1;
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle));
  Handle handle(rawHandle);
  image.reset();  // the encoded stream is all that is needed now

  heif_writer writer{1, &writeToDescriptor};
  Output output{descriptor};
  const heif_error written = heif_context_write(context.get(), &writer, &output);
  // The system's reason ("No space left on device") reaches the user as it is.
  if (output.error != 0) throw std::system_error(output.error, std::generic_category(), "write");
  check(written);
}

}  // namespace Images::Vips
