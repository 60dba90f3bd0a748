// The HTTP exchange with Ombrix's import service. Lives in its own module so that building a
// menu never loads libcurl.

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "companion/import_wire.h"
#include "companion/importer.h"
#include "platform/own_module.h"
#include "platform/translation.h"

namespace Ombrix::detail {
namespace {

constexpr long defaultTimeoutMs = 120'000;
constexpr size_t answerLimit = 16 * 1024 * 1024;
constexpr const char* tooLarge = Tr::trNoop("Ombrix 的回答太大了");

// TDL_OMBRIX_TIMEOUT_MS, a user setting (README, `tandrel run --help`), sets another time-out.
// Anything but a positive whole number leaves the normal 120 seconds.
long timeoutMs() {
  const char* text = std::getenv("TDL_OMBRIX_TIMEOUT_MS");
  if (text == nullptr || *text == '\0') return defaultTimeoutMs;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0) ? value : defaultTimeoutMs;
}

struct Answer {
  std::string body;
  bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  const size_t bytes = size * count;
  if (answer->body.size() + bytes > answerLimit) {
    answer->tooLarge = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  answer->body.append(data, bytes);
  return bytes;
}

// Refused: nothing listens. Dropped before any answer: the service took the connection and went
// away (reset while sending or receiving, or closed without a word). Either way no import service
// is there to talk to. Once an answer has begun, the service is there: a broken or cut-off answer
// is a failure with its reason, and the import may even have happened, so Ombrix must not be
// started again. (curl counts an answer's bytes from its first whole line on.)
bool unreachable(CURLcode code, CURL* easy) {
  if (code == CURLE_COULDNT_CONNECT) return true;
  if (code != CURLE_GOT_NOTHING && code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR) return false;
  long headerBytes = 0;
  curl_off_t bodyBytes = 0;
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerBytes);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
  return headerBytes == 0 && bodyBytes == 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl asks this while the request runs; non-zero ends it with CURLE_ABORTED_BY_CALLBACK.
int askStop(void* stopRequested, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return (*static_cast<const StopRequested*>(stopRequested))() ? 1 : 0;
}

curl_slist* append(curl_slist* list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  if (grown == nullptr) {
    curl_slist_free_all(list);
    throw std::bad_alloc();
  }
  return grown;
}

Outcome post(const std::vector<std::filesystem::path>& urls, const Endpoint& endpoint,
             const StopRequested& stopRequested) {
  static std::once_flag global;
  std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const std::string body = requestBody(urls);
  const std::string url = "http://127.0.0.1:" + std::to_string(endpoint.port) + "/api/v1/import";

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw Problem::failed(curl_easy_strerror(CURLE_FAILED_INIT));

  // Our three headers in this order; "Expect:" stops curl from asking for 100-continue.
  curl_slist* lines = nullptr;
  lines = append(lines, "Authorization: Bearer " + endpoint.token);
  lines = append(lines, "content-type: application/json");
  lines = append(lines, "X-Ombrix-Client: Tandrel");
  lines = append(lines, "Expect:");
  std::unique_ptr<curl_slist, ListDeleter> headers(lines);

  Answer answer;
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // The token must reach Ombrix alone: plain HTTP to the loopback address, no proxy, no redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // called from background threads
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(answerLimit));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (stopRequested) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, askStop);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stopRequested);
  }

  const CURLcode code = curl_easy_perform(c);
  if (answer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) throw Problem::failed(Tr::tr(tooLarge));
  if (code == CURLE_ABORTED_BY_CALLBACK) throw Problem::stopped();
  if (unreachable(code, c)) throw Problem::notRunning();
  if (code != CURLE_OK) {
    throw Problem::failed(error[0] != '\0' ? error : curl_easy_strerror(code));
  }

  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return outcomeFrom(status, answer.body);
}

}  // namespace
}  // namespace Ombrix::detail

namespace Ombrix::detail {

class CurlImporter final : public Importer {
 public:
  Outcome post(const std::vector<std::filesystem::path>& urls, const Endpoint& endpoint,
               const StopRequested& stopRequested) override {
    // Checked by the caller already; a module used on its own must not send to port 0 either.
    if (!usable(endpoint)) throw Problem::notRunning();
    return detail::post(urls, endpoint, stopRequested);
  }
};

}  // namespace Ombrix::detail

TANDREL_OWN_MODULE(Ombrix::Importer, Ombrix::detail::CurlImporter)
