#include <string>
#include <string_view>

#include "companion/importer.h"
#include "companion/ombrix.h"
#include "platform/own_module.h"

namespace Ombrix {
namespace {

// The token in any text that leaves the link, masked. An answer's error text may echo the
// request's headers, and every text that leaves here is shown and logged.
std::string withoutToken(std::string text, std::string_view token) {
  if (token.empty()) return text;
  constexpr std::string_view mask = "***";
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + mask.size()))
    text.replace(at, token.size(), mask);
  // Only a token made of asterisks can survive its mask; such a text is dropped whole.
  if (text.find(token) != std::string::npos) return {};
  return text;
}

}  // namespace

Outcome importFiles(const std::vector<std::filesystem::path>& urls, const StopRequested& stopRequested) {
  const std::optional<Endpoint> found = endpoint();
  if (!found || !usable(*found)) throw Problem::notRunning();
  Outcome outcome;
  try {
    outcome = Platform::ownModule<Importer>().post(urls, *found, stopRequested);
  } catch (Problem& problem) {
    problem.message = withoutToken(std::move(problem.message), found->token);
    throw;
  }
  for (std::string& error : outcome.errors) error = withoutToken(std::move(error), found->token);
  return outcome;
}

}  // namespace Ombrix
