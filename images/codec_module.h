#pragma once

#include <filesystem>

#include "images/codec.h"

// The way to the codec module, which holds libvips and libheif and is loaded on the first image
// action only.
namespace Images {

// The codec module, loaded on first use and tried again on every call while it cannot be
// loaded. codecModule() throws std::runtime_error with the loader's reason; codecFor(source)
// words that reason as a failure to read source.
Codec& codecModule();
Codec& codecFor(const std::filesystem::path& source);

}  // namespace Images
