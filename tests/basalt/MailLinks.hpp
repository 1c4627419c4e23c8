// Prepared mails read back from their mailto links: the recipient, subject
// and body as written in the link, how many parts the query has, and the
// percent-decoding that gives the texts back.
#pragma once

#include <algorithm>
#include <string>

#include "platform/foundation/PercentEncoding.hpp"
#include "platform/foundation/Unicode.hpp"

namespace mail_links {

struct MailLink {
    std::string recipient, subject, body;  // as written, still encoded
    std::size_t parameters = 0;            // the query's "&"-separated parts
};

// An empty link for a text that is no mailto link with a query.
inline MailLink cut(const std::string& link) {
    MailLink parts;
    const auto question = link.find('?');
    if (!link.starts_with("mailto:") || question == std::string::npos) return parts;
    parts.recipient = link.substr(7, question - 7);
    const std::string query = link.substr(question + 1);
    for (std::size_t start = 0; start <= query.size();) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string parameter = query.substr(start, end - start);
        ++parts.parameters;
        if (parameter.starts_with("subject=")) parts.subject = parameter.substr(8);
        if (parameter.starts_with("body=")) parts.body = parameter.substr(5);
        start = end + 1;
    }
    return parts;
}

inline std::string decoded(const std::string& encoded) {
    const auto units = ns::percent::decode(ns::unicode::decodeUTF8Lossy(encoded));
    return units ? ns::unicode::encodeUTF8(*units) : "<not decodable>";
}

}  // namespace mail_links
