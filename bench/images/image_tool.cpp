// A small command for the image benchmarks: runs one image operation the way the menu does
// (through the core's forwarders and the codec module), so that its time and peak memory can
// be set beside a peer program's in the same run.
//
//   image_tool resize PERCENT FILE       shrink to PERCENT (the menu's 缩小到 50%)
//   image_tool maxside SIDE FILE...      longer side to SIDE, one file after another (a batch)
//   image_tool convert FORMAT FILE       FORMAT: png, jpg, heic or avif
//   image_tool psnr A B                  PSNR of B against A in dB, both decoded as 8-bit sRGB
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <vips/vips8>

#include "actions/failure.h"
#include "images/codec_module.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: image_tool resize PERCENT FILE | maxside SIDE FILE... | convert FORMAT FILE | psnr A B\n");
  return 2;
}

double psnr(const char* reference, const char* candidate) {
  using vips::VImage;
  auto decode = [](const char* file) {
    VImage image = VImage::new_from_file(file).colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha()) image = image.flatten(VImage::option()->set("background", std::vector<double>{255}));
    return image.cast(VIPS_FORMAT_FLOAT);
  };
  const VImage difference = decode(reference) - decode(candidate);
  const double meanSquare = (difference * difference).avg();
  return 10 * std::log10(255.0 * 255.0 / meanSquare);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1];
  try {
    if (command == "resize") {
      std::puts(Images::codecModule().resize(argv[3], Images::Resize::percent(std::atol(argv[2]))).c_str());
    } else if (command == "maxside") {
      int problems = 0;
      for (int i = 3; i < argc; ++i) {
        try {
          Images::codecModule().resize(argv[i], Images::Resize::maxSide(std::atol(argv[2])));
        } catch (const Actions::Failure& failure) {
          std::fprintf(stderr, "%s\n", failure.what());
          ++problems;
        }
      }
      return problems == 0 ? 0 : 1;
    } else if (command == "convert") {
      for (const Images::Format format : Images::Format::allCases())
        if (format.ext() == argv[2]) return std::puts(Images::codecModule().convert(argv[3], format).c_str()) < 0;
      return usage();
    } else if (command == "psnr") {
      if (VIPS_INIT(argv[0]) != 0) return 1;
      std::printf("%.2f\n", psnr(argv[2], argv[3]));
    } else {
      return usage();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
