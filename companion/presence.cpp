#include <filesystem>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "companion/json_number.h"
#include "companion/ombrix.h"
#include "storage/paths.h"

namespace Ombrix {

bool installed() {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(appPath), error);
}

std::optional<Endpoint> endpoint() {
  const std::filesystem::path file =
      std::filesystem::path(Paths::realHome()) / "Library/Application Support/OMBRIX/api.json";
  std::string text;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // a read error, such as a folder in the file's place
  }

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
