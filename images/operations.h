#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "actions/failure.h"
#include "images/codec.h"
#include "images/format.h"

// The codec-free part of the image tools, and the way to the codec module.
namespace Images {

// "“name”" + message, naming the file's last path component.
Actions::Failure fail(const std::filesystem::path& url, std::string_view message);

// The codec module, loaded on first use and tried again on every call while it cannot be
// loaded. codecModule() throws std::runtime_error with the loader's reason; codecFor(source)
// words that reason as a failure to read source.
Codec& codecModule();
Codec& codecFor(const std::filesystem::path& source);

// Clipboard texts.
std::string sizeText(const std::vector<std::filesystem::path>& urls);  // unreadable pictures give no line
std::string base64(const std::filesystem::path& url, bool dataURI);   // throws Actions::Failure
// The texts of all pictures, one per line, built in place; throws Actions::Failure at the first
// picture that fails, or when the whole text would pass 64 MiB.
std::string base64Lines(const std::vector<std::filesystem::path>& urls, bool dataURI);

}  // namespace Images
