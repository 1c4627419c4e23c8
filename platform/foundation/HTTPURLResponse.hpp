// What an HTTP server answered to a URL session's request: the URL the
// answer came from (after redirects) and its status code.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class URL;

class HTTPURLResponse final : public Object {
public:
    static Ref<HTTPURLResponse> responseWithURL(Ref<ns::URL> url, long statusCode) {
        return std::make_shared<HTTPURLResponse>(std::move(url), statusCode);
    }

    const Ref<ns::URL>& URL() const noexcept { return url_; }
    long statusCode() const noexcept { return statusCode_; }

    std::string_view className() const override { return "NSHTTPURLResponse"; }

    // Public for make_shared; use responseWithURL.
    HTTPURLResponse(Ref<ns::URL> url, long statusCode) : url_(std::move(url)), statusCode_(statusCode) {}

private:
    Ref<ns::URL> url_;
    long statusCode_;
};

}  // namespace ns
