// URL components: the parts are kept percent-encoded, composed into text by
// the generic syntax, and the text is read back as a URL.
#include "platform/foundation/URLComponents.hpp"

#include <algorithm>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

constexpr std::int64_t kLargestPort = 65535;

bool isAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool isScheme(std::u16string_view text) {
    return !text.empty() && isAlpha(text[0]) && std::ranges::all_of(text, [](char16_t c) {
        return isAlpha(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.';
    });
}

bool isEncodedQuery(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!percent::isAllowed(text[i], percent::Allowed::Query)) {
            return false;
        }
    }
    return true;
}

bool isBracketedLiteral(std::u16string_view host) {
    return host.size() >= 2 && host.front() == u'[' && host.back() == u']' &&
           host.substr(1, host.size() - 2).find_first_of(u"[]") == std::u16string_view::npos;
}

std::optional<std::u16string> encoded(const Ref<String>& text, percent::Allowed component) {
    if (!text) return std::nullopt;
    return percent::encode(text->view(), component);
}

}  // namespace

Ref<URLComponents> URLComponents::components() { return std::make_shared<URLComponents>(); }

void URLComponents::setScheme(const Ref<String>& scheme) {
    if (scheme && !isScheme(scheme->view()))
        Exception::raise(NSInvalidArgumentException, "-[NSURLComponents setScheme:]: invalid characters in scheme");
    scheme_ = scheme ? std::optional(scheme->units()) : std::nullopt;
}

void URLComponents::setUser(const Ref<String>& user) { user_ = encoded(user, percent::Allowed::User); }

void URLComponents::setPassword(const Ref<String>& password) { password_ = encoded(password, percent::Allowed::User); }

void URLComponents::setHost(const Ref<String>& host) {
    host_ = encoded(host, percent::Allowed::Host);
    if (!host_ || isBracketedLiteral(*host_)) return;
    // Brackets only ever enclose an IP literal whole.
    std::u16string escaped;
    for (const char16_t c : *host_) escaped.append(c == u'[' ? u"%5B" : c == u']' ? u"%5D" : std::u16string(1, c));
    host_ = escaped.find(u':') == std::u16string::npos ? std::move(escaped) : u"[" + escaped + u"]";
}

void URLComponents::setPath(const Ref<String>& path) {
    path_ = path ? percent::encode(path->view(), percent::Allowed::Path) : std::u16string();
}

void URLComponents::setQuery(const Ref<String>& query) { query_ = encoded(query, percent::Allowed::Query); }

void URLComponents::setFragment(const Ref<String>& fragment) {
    fragment_ = encoded(fragment, percent::Allowed::Fragment);
}

void URLComponents::setPort(const Ref<Number>& port) {
    if (port && port->integerValue() < 0)
        Exception::raise(NSInvalidArgumentException, "-[NSURLComponents setPort:]: invalid port");
    port_ = port ? std::optional(port->integerValue()) : std::nullopt;
}

Ref<String> URLComponents::percentEncodedQuery() const { return query_ ? String::withUnits(*query_) : nullptr; }

void URLComponents::setPercentEncodedQuery(const Ref<String>& query) {
    if (query && !isEncodedQuery(query->view()))
        Exception::raise(NSInvalidArgumentException,
                         "-[NSURLComponents setPercentEncodedQuery:]: invalid characters in percentEncodedQuery");
    query_ = query ? std::optional(query->units()) : std::nullopt;
}

Ref<String> URLComponents::string() const {
    if (hasAuthority() ? !path_.empty() && !path_.starts_with(u'/') : path_.starts_with(u"//")) return nullptr;
    if (!scheme_ && !hasAuthority() && path_.substr(0, path_.find(u'/')).find(u':') != std::u16string::npos)
        return nullptr;
    if (port_ && *port_ > kLargestPort) return nullptr;

    std::u16string text;
    if (scheme_) text.append(*scheme_).push_back(u':');
    if (hasAuthority()) {
        text.append(u"//");
        if (user_ || password_) {
            text.append(user_.value_or(u""));
            if (password_) text.append(u":").append(*password_);
            text.push_back(u'@');
        }
        text.append(host_.value_or(u""));
        if (port_) text.append(u":").append(unicode::decodeUTF8Lossy(std::to_string(*port_)));
    }
    text.append(path_);
    if (query_) text.append(u"?").append(*query_);
    if (fragment_) text.append(u"#").append(*fragment_);
    return String::withUnits(std::move(text));
}

Ref<URL> URLComponents::URL() const { return URL::URLWithString(string()); }

std::string_view URLComponents::className() const { return "NSURLComponents"; }

}  // namespace ns
