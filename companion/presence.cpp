#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "companion/json_number.h"
#include "companion/ombrix.h"
#include "companion/ombrix_places.h"
#include "storage/application_folders.h"
#include "platform/file_io.h"
#include "storage/json_text.h"

namespace Ombrix {
namespace {

// Ombrix writes a few hundred bytes; a file many times that size is not its endpoint file.
constexpr std::size_t maxApiJsonBytes = 8 * 1024;

}  // namespace

std::optional<std::filesystem::path> application() {
#ifdef __APPLE__
  std::error_code error;
  const std::filesystem::path app(appPath);
  if (std::filesystem::exists(app, error)) return app;
  return std::nullopt;
#else
  return Paths::findDesktopEntry("ombrix.desktop");
#endif
}

bool installed() { return application().has_value(); }

std::optional<Endpoint> endpoint() {
  const std::filesystem::path file = apiJsonPath();
  // Only a regular file, opened without blocking and read up to the cap: a FIFO or a link to
  // /dev/zero in its place must neither hang the send nor fill the memory.
  const Platform::FileIO::WholeFile read = Platform::FileIO::readWhole(file, maxApiJsonBytes);
  if (!read.ok()) return std::nullopt;
  const std::string& text = read.bytes;
  if (JsonText::nulAt(text) != std::string::npos) return std::nullopt;

  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto port = json.find("port");
  const auto token = json.find("token");
  if (port == json.end() || token == json.end() || !token->is_string()) return std::nullopt;
  const std::optional<long> number = detail::integralNumber(*port);
  if (!number) return std::nullopt;
  return Endpoint{*number, token->get<std::string>()};
}

}  // namespace Ombrix
