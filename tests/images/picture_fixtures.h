#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <vips/vips8>

// Small pictures made by the tests, and ways to look into what the image tools wrote.
namespace PictureFixtures {

// Quadrant colours of the test pictures: top left, top right, bottom left, bottom right.
inline const std::vector<double> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// An 8-bit sRGB picture whose quadrants are red, green, blue and white.
vips::VImage quadrants(int width, int height);

// Writes the picture as the kind its extension names: any of the fourteen readable ones.
void save(const vips::VImage& picture, const std::filesystem::path& path);

// The bytes of a complete, valid PNG of `width` x `height` black pixels (1-bit grey). A few
// hundred KB even for 50000 x 50000; made in well under a second.
std::string blackPng(unsigned width, unsigned height);

// A fully decoded picture, for looking at its pixels.
vips::VImage open(const std::filesystem::path& path);

// The pixel's bands at (x, y).
std::vector<double> pixel(const vips::VImage& picture, int x, int y);

// True when the first three bands are within `tolerance` of `colour`.
bool near(const std::vector<double>& bands, const std::vector<double>& colour, double tolerance = 40);

// The names in a folder, sorted, hidden ones included.
std::vector<std::string> names(const std::filesystem::path& folder);

}  // namespace PictureFixtures
