// URL requests: what a URL session is asked to load. A request names its URL,
// HTTP method, header fields and body, and how the session may use its cache
// and how long it waits for a silent connection. The changeable form is how
// callers build anything but a plain GET.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Data;
class Dictionary;
class MutableURLRequest;
class URL;

enum class URLRequestCachePolicy : unsigned long {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

// Seconds a request waits for a connection, or between two bytes, before it
// gives up.
inline constexpr double kDefaultURLRequestTimeoutInterval = 60;

class URLRequest : public Object {
public:
    // A GET of url with the default cache policy and time-out. An absent URL
    // makes a request that loads nothing.
    static Ref<URLRequest> requestWithURL(const Ref<ns::URL>& url);

    const Ref<ns::URL>& URL() const noexcept { return url_; }
    const Ref<String>& HTTPMethod() const noexcept { return method_; }
    // Every header field by name; names keep the spelling they were first
    // set with.
    Ref<Dictionary> allHTTPHeaderFields() const;
    // The field's value, whatever the case of name; absent when not set.
    Ref<String> valueForHTTPHeaderField(std::u16string_view name) const;
    const Ref<Data>& HTTPBody() const noexcept { return body_; }
    URLRequestCachePolicy cachePolicy() const noexcept { return cachePolicy_; }
    double timeoutInterval() const noexcept { return timeoutInterval_; }

    Ref<MutableURLRequest> mutableCopy() const;

    std::string_view className() const override;
    // "<NSURLRequest: 0x...> { URL: <the URL> }"
    Ref<String> description() const override;
    Ref<Object> copy() const override;

    URLRequest(Passkey<URLRequest>, Ref<ns::URL> url) : URLRequest(std::move(url)) {}

protected:
    explicit URLRequest(Ref<ns::URL> url);

    struct HeaderField {
        std::u16string name;
        std::u16string value;
    };

    const HeaderField* findField(std::u16string_view name) const;
    HeaderField* findField(std::u16string_view name);
    void copyFieldsFrom(const URLRequest& other);
    Ref<URLRequest> immutableCopy() const;

    Ref<ns::URL> url_;
    Ref<String> method_;
    std::vector<HeaderField> fields_;  // in the order first set
    Ref<Data> body_;
    URLRequestCachePolicy cachePolicy_ = URLRequestCachePolicy::UseProtocolCachePolicy;
    double timeoutInterval_ = kDefaultURLRequestTimeoutInterval;
};

class MutableURLRequest final : public URLRequest {
public:
    static Ref<MutableURLRequest> requestWithURL(const Ref<ns::URL>& url);

    void setURL(Ref<ns::URL> url) { url_ = std::move(url); }
    // Absent or empty goes back to "GET".
    void setHTTPMethod(const Ref<String>& method);
    void setHTTPBody(Ref<Data> body) { body_ = std::move(body); }
    void setCachePolicy(URLRequestCachePolicy policy) noexcept { cachePolicy_ = policy; }
    void setTimeoutInterval(double seconds) noexcept { timeoutInterval_ = seconds; }
    // Header fields. A name that is empty or holds ":", or a name or value
    // that holds a line break or U+0000, could not be sent as one header
    // line without forging others: both leave the fields as they were then.
    //
    // Replaces the field (any case of name); an absent value removes it.
    void setValue(const Ref<String>& value, std::u16string_view name);
    // Appends to the field's value after a ",", or sets it when it has none.
    void addValue(const Ref<String>& value, std::u16string_view name);

    std::string_view className() const override;
    // An unchangeable request with the same contents.
    Ref<Object> copy() const override;

    MutableURLRequest(Passkey<MutableURLRequest>, Ref<ns::URL> url) : URLRequest(std::move(url)) {}
};

}  // namespace ns
