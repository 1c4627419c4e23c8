// URL components: a URL built from its parts, each part percent-encoded by
// the rules of RFC 3986 for its own component. The setters for unencoded
// text write every character the component may not hold as it is as "%" and
// two upper-case hexadecimal digits for each of its UTF-8 bytes; so a query
// keeps "&", "=", "/", "?" and "+", and "%" itself is always encoded.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Object.hpp"

namespace ns {

class Number;
class URL;

class URLComponents final : public Object {
public:
    static Ref<URLComponents> components();

    // ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ); raises
    // NSInvalidArgumentException for any other scheme. Absent clears it.
    void setScheme(const Ref<String>& scheme);
    // The setters below percent-encode; absent clears the part. A host that
    // holds ":" is an IPv6 literal and is written between "[" and "]", and
    // brackets anywhere else in a host are encoded, so that every host
    // makes a URL.
    void setUser(const Ref<String>& user);
    void setPassword(const Ref<String>& password);
    void setHost(const Ref<String>& host);
    void setPath(const Ref<String>& path);
    void setQuery(const Ref<String>& query);
    void setFragment(const Ref<String>& fragment);
    // Raises NSInvalidArgumentException for a negative port. Absent clears
    // it.
    void setPort(const Ref<Number>& port);

    // Absent when no query is set.
    Ref<String> percentEncodedQuery() const;
    // Takes text that is encoded already. Raises NSInvalidArgumentException
    // when it holds a character a query may not hold as it is, or a "%" not
    // followed by two hexadecimal digits.
    void setPercentEncodedQuery(const Ref<String>& query);

    // The URL the parts make; absent when they make none: a host (or user,
    // password or port) with a path that does not begin with "/", a path
    // that begins with "//" without them, a first path segment holding ":"
    // with neither a scheme nor a host, or a port above 65535.
    Ref<ns::URL> URL() const;
    // The text of that URL; absent likewise.
    Ref<String> string() const;

    std::string_view className() const override;

private:
    bool hasAuthority() const noexcept { return host_ || user_ || password_ || port_; }

    std::optional<std::u16string> scheme_;
    std::optional<std::u16string> user_;
    std::optional<std::u16string> password_;
    std::optional<std::u16string> host_;
    std::optional<std::int64_t> port_;
    std::u16string path_;
    std::optional<std::u16string> query_;
    std::optional<std::u16string> fragment_;
};

}  // namespace ns
