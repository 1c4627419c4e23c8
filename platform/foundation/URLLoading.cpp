// URL loading: files through the whole-file read of Data, http and https
// through one libcurl transfer per request, run on the calling thread.
#include "platform/foundation/URLLoading.hpp"

#include "platform/foundation/CurlTransfer.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace ns {

std::optional<HTTPResponse> performBlockingHTTPGET(const Ref<URL>& url) {
    if (!url) return std::nullopt;
    const auto request = URLRequest::requestWithURL(url);
    auto transfer = CurlTransfer::make(*request, {request->timeoutInterval(), kLargestHTTPBody});
    if (!transfer) return std::nullopt;
    auto response = (*transfer)->finish(curl_easy_perform((*transfer)->handle()));
    if (!response) return std::nullopt;
    return std::move(*response);
}

Ref<Data> contentsOfURL(const Ref<URL>& url, FileReading reading) {
    if (!url) return nullptr;
    if (url->isFileURL()) return Data::dataWithContentsOfFile(url->path(), reading);
    auto response = performBlockingHTTPGET(url);
    if (!response || response->statusCode >= 400) return nullptr;
    return std::move(response->body);
}

}  // namespace ns
