// URL loading: files through the whole-file read of Data, http and https
// through one libcurl easy handle per request.
#include "platform/foundation/URLLoading.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

constexpr long kMostRedirects = 20;
// The platform's default request time-out is an idle time-out of this many
// seconds; it is the only limit a request has.
constexpr long kIdleSeconds = 60;
// Servers that announce a size get a buffer of that size up front, but an
// announcement is only believed this far.
constexpr std::size_t kLargestReservation = std::size_t{64} << 20;

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// libcurl's global state is set up once per process, before the first handle;
// doing it lazily on first use keeps programs that never load a URL free of it.
bool startLibcurl() {
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

struct BodySink {
    CURL* handle;
    Data::Bytes bytes;
    bool reserved = false;
};

// libcurl hands over the body piece by piece; answering fewer bytes than it
// gave ends the transfer with a write error.
std::size_t appendToBody(char* piece, std::size_t size, std::size_t count, void* context) {
    auto& sink = *static_cast<BodySink*>(context);
    const std::size_t length = size * count;
    if (!sink.reserved) {
        sink.reserved = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0)
            sink.bytes.reserve(std::min(static_cast<std::size_t>(announced), kLargestReservation));
    }
    if (length > kLargestHTTPBody - sink.bytes.size()) return 0;
    sink.bytes.insert(sink.bytes.end(), piece, piece + length);
    return length;
}

bool isHTTPScheme(const URL& url) {
    const auto& scheme = url.components().scheme;
    return scheme == u"http" || scheme == u"https";
}

// Every option of a GET; false when libcurl refuses one.
bool configureGET(CURL* handle, const std::string& address, BodySink& sink) {
    const auto set = [](CURLcode result) { return result == CURLE_OK; };
    return set(curl_easy_setopt(handle, CURLOPT_URL, address.c_str())) &&
           set(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https")) &&
           set(curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) &&
           set(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L)) &&
           set(curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMostRedirects)) &&
           // Signals would reach the whole process, which has other threads.
           set(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L)) &&
           set(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kIdleSeconds)) &&
           set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L)) &&
           set(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kIdleSeconds)) &&
           set(curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestHTTPBody))) &&
           // Every encoding libcurl can decode is accepted and decoded, as
           // the platform does; the body limit applies to the decoded bytes.
           set(curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "")) &&
           set(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToBody)) &&
           set(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink));
}

}  // namespace

std::optional<HTTPResponse> performBlockingHTTPGET(const Ref<URL>& url) {
    if (!url || !isHTTPScheme(*url) || !startLibcurl()) return std::nullopt;
    const EasyHandle handle(curl_easy_init());
    if (!handle) return std::nullopt;
    BodySink sink{handle.get(), {}};
    const std::string address = url->absoluteString()->UTF8String();
    if (!configureGET(handle.get(), address, sink) || curl_easy_perform(handle.get()) != CURLE_OK) return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0)
        return std::nullopt;
    return HTTPResponse{status, Data::withBytes(std::move(sink.bytes))};
}

Ref<Data> contentsOfURL(const Ref<URL>& url, FileReading reading) {
    if (!url) return nullptr;
    if (url->isFileURL()) return Data::dataWithContentsOfFile(url->path(), reading);
    auto response = performBlockingHTTPGET(url);
    if (!response || response->statusCode >= 400) return nullptr;
    return std::move(response->body);
}

}  // namespace ns
