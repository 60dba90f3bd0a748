#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The texts the image tools put on the clipboard.
namespace Images {

// "W×H", or "name W×H" per line for several pictures; unreadable pictures give no line.
std::string sizeText(const std::vector<std::filesystem::path>& urls);
// A picture's Base64 or data URI; throws Actions::Failure.
std::string base64(const std::filesystem::path& url, bool dataURI);
// The texts of all pictures, one per line, built in place; throws Actions::Failure at the first
// picture that fails, or when the whole text would pass 64 MiB.
std::string base64Lines(const std::vector<std::filesystem::path>& urls, bool dataURI);

}  // namespace Images
