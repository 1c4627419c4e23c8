// HTTP transfers over libcurl easy handles.
#include "platform/foundation/CurlTransfer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLError.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace ns {

namespace {

constexpr long kMostRedirects = 20;
// Servers that announce a size get a buffer of that size up front, but an
// announcement is only believed this far.
constexpr std::size_t kLargestReservation = std::size_t{64} << 20;

bool isHTTPScheme(const URL& url) {
    const auto& scheme = url.components().scheme;
    return scheme == u"http" || scheme == u"https";
}

// RFC 9110's token: what a method may be made of.
bool isToken(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

long urlErrorCode(CURLcode code) {
    switch (code) {
        case CURLE_OK: return NSURLErrorBadServerResponse;  // a transfer that brought no HTTP response
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return NSURLErrorUnsupportedURL;
        case CURLE_COULDNT_RESOLVE_HOST: return NSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT: return NSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT: return NSURLErrorTimedOut;
        case CURLE_TOO_MANY_REDIRECTS: return NSURLErrorHTTPTooManyRedirects;
        // The body sink refuses bytes only beyond the largest body.
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED: return NSURLErrorDataLengthExceedsMaximum;
        case CURLE_SSL_CONNECT_ERROR: return NSURLErrorSecureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION: return NSURLErrorServerCertificateUntrusted;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return NSURLErrorNetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY: return NSURLErrorBadServerResponse;
        default: return NSURLErrorUnknown;
    }
}

}  // namespace

// Lazily, on first use, so that programs that never load a URL are free of it.
bool CurlTransfer::startLibcurl() {
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

CurlTransfer::CurlTransfer(CURL* handle, const TransferLimits& limits) : handle_(handle), limits_(limits) {}

CurlTransfer::~CurlTransfer() {
    curl_easy_cleanup(handle_);
    curl_slist_free_all(headerFields_);
}

Result<std::unique_ptr<CurlTransfer>> CurlTransfer::make(const URLRequest& request, const TransferLimits& limits) {
    if (!request.URL() || !isHTTPScheme(*request.URL())) return fail("not an http or https URL");
    if (!startLibcurl()) return fail("libcurl could not start");
    CURL* handle = curl_easy_init();
    if (!handle) return fail("libcurl has no handle to spare");
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer(handle, limits));
    if (auto configured = transfer->configure(request); !configured) return configured.failure();
    return transfer;
}

Result<void> CurlTransfer::configure(const URLRequest& request) {
    address_ = request.URL()->absoluteString()->UTF8String();
    const std::string method = request.HTTPMethod() ? request.HTTPMethod()->UTF8String() : "GET";
    if (!isToken(method)) return fail("the method is no HTTP token");

    // Header fields were checked when they were set: none breaks its line.
    const auto fields = request.allHTTPHeaderFields();
    for (const auto& [name, value] : fields->entries()) {
        const std::string line = utf8(cast<String>(name)) + ": " + utf8(cast<String>(value));
        headerFields_ = curl_slist_append(headerFields_, line.c_str());
    }
    // The platform never waits for a "100 Continue" before sending a body.
    headerFields_ = curl_slist_append(headerFields_, "Expect:");
    if (!headerFields_) return fail("no memory for the header fields");

    const long idle = std::max(1L, static_cast<long>(std::ceil(limits_.idleSeconds)));
    const auto set = [](CURLcode result) { return result == CURLE_OK; };
    bool ok = set(curl_easy_setopt(handle_, CURLOPT_URL, address_.c_str())) &&
              set(curl_easy_setopt(handle_, CURLOPT_PRIVATE, this)) &&
              set(curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https")) &&
              set(curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) &&
              set(curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L)) &&
              set(curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMostRedirects)) &&
              set(curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L)) &&
              set(curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L)) &&
              // Signals would reach the whole process, which has other threads.
              set(curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L)) &&
              set(curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, idle)) &&
              set(curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L)) &&
              set(curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, idle)) &&
              set(curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.largestBody))) &&
              // Every encoding libcurl can decode is accepted and decoded, as
              // the platform does; the body limit applies to the decoded bytes.
              set(curl_easy_setopt(handle_, CURLOPT_ACCEPT_ENCODING, "")) &&
              set(curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headerFields_)) &&
              set(curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, appendToBody)) &&
              set(curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this));

    requestBody_ = request.HTTPBody();
    if (method == "GET") {
        ok = ok && set(curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L));
    } else if (method == "HEAD") {
        ok = ok && set(curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L));
    } else {
        // The body, or none, goes as it is; any method but POST is named.
        const auto bytes = requestBody_ ? requestBody_->view() : std::string_view();
        ok = ok && set(curl_easy_setopt(handle_, CURLOPT_POST, 1L)) &&
             set(curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()))) &&
             set(curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, bytes.data())) &&
             (method == "POST" || set(curl_easy_setopt(handle_, CURLOPT_CUSTOMREQUEST, method.c_str())));
    }
    if (!ok) return fail("libcurl refused an option");
    return Result<void>::success();
}

// libcurl hands over the body piece by piece; answering fewer bytes than it
// gave ends the transfer with a write error.
std::size_t CurlTransfer::appendToBody(char* piece, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<CurlTransfer*>(context);
    const std::size_t length = size * count;
    if (!transfer.reserved_) {
        transfer.reserved_ = true;
        curl_off_t announced = -1;
        if (curl_easy_getinfo(transfer.handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0)
            transfer.body_.reserve(
                std::min({static_cast<std::size_t>(announced), kLargestReservation, transfer.limits_.largestBody}));
    }
    if (length > transfer.limits_.largestBody - transfer.body_.size()) return 0;
    transfer.body_.insert(transfer.body_.end(), piece, piece + length);
    return length;
}

Result<HTTPResponse> CurlTransfer::finish(CURLcode code) {
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    long status = 0;
    if (curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0)
        return fail("no HTTP response");
    return HTTPResponse{status, Data::withBytes(std::move(body_))};
}

Ref<URL> CurlTransfer::responseURL() const {
    char* effective = nullptr;
    if (curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective) return nullptr;
    return URL::URLWithString(String::withUTF8(effective));
}

Ref<Error> CurlTransfer::errorFor(CURLcode code) {
    return Error::errorWithDescription(NSURLErrorDomain, urlErrorCode(code),
                                       String::withUTF8Lossy(curl_easy_strerror(code)));
}

}  // namespace ns
