// One HTTP transfer of a URL request over a libcurl easy handle, set up as
// the platform's URL loading behaves: http and https only, redirects
// followed, certificates always verified, every content encoding libcurl
// can decode accepted, and the two limits that keep outside input bounded
// (an idle time-out and a largest body). Run it with curl_easy_perform or on
// a multi handle; then ask it what came of it. Internal to the URL loading
// of the platform layer.
#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

#include "platform/base/Result.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/URLLoading.hpp"

namespace ns {

class Error;
class URLRequest;

struct TransferLimits {
    // A connection that cannot be made, or a transfer that moves no byte,
    // for this long fails (whole seconds, at least one).
    double idleSeconds;
    // A body is kept in memory whole; a larger one fails the transfer.
    std::size_t largestBody;
};

class CurlTransfer {
public:
    // Fails for a request libcurl cannot be set up for: no URL, a scheme
    // other than http and https, a method that is no HTTP token.
    static Result<std::unique_ptr<CurlTransfer>> make(const URLRequest& request, const TransferLimits& limits);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // libcurl's global state, set up once per process before the first
    // handle of any kind; false when it could not be.
    static bool startLibcurl();

    CURL* handle() const noexcept { return handle_; }

    // The response of the finished transfer, given what libcurl answered for
    // it; a failure when no whole response came.
    Result<HTTPResponse> finish(CURLcode code);
    // The URL the response came from, after redirects; absent before.
    Ref<URL> responseURL() const;
    // The platform's error for a failed transfer: the URL loading domain,
    // the code that names what went wrong, libcurl's words for it.
    static Ref<Error> errorFor(CURLcode code);

private:
    CurlTransfer(CURL* handle, const TransferLimits& limits);
    Result<void> configure(const URLRequest& request);
    static std::size_t appendToBody(char* piece, std::size_t size, std::size_t count, void* context);

    CURL* handle_;
    TransferLimits limits_;
    std::string address_;
    Ref<Data> requestBody_;
    curl_slist* headerFields_ = nullptr;
    Data::Bytes body_;
    bool reserved_ = false;
};

}  // namespace ns
