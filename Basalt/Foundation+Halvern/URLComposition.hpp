// URLs built from their separate parts rather than from formatted text, so
// that each part is encoded right: every part given unencoded and
// percent-encoded by the rules of its own component, as the platform's URL
// components do, except that a "+" in the query is always written "%2B"
// (the query encoding leaves "+" bare, and servers read a bare "+" as a
// blank).
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Number;
class URL;
}  // namespace ns

namespace basalt {

// Any part but the path may be absent, which leaves it out of the URL. The
// query is the text after "?", encoded whole, "%" included, so text that
// looks encoded already is encoded again; "&" and "=" stay as they are.
// Never absent: a path that is absent or does not begin with "/", a query
// holding the replacement marker, and parts that make no URL (a port above
// 65535, say) are caller errors that stop the process through an assertion.
// A scheme that is not one, or a negative port, raises as the platform's URL
// components do.
ns::Ref<ns::URL> URLWithHost(const ns::Ref<ns::String>& host, const ns::Ref<ns::String>& path,
                             const ns::Ref<ns::String>& query, const ns::Ref<ns::String>& user,
                             const ns::Ref<ns::String>& password, const ns::Ref<ns::String>& fragment,
                             const ns::Ref<ns::String>& scheme, const ns::Ref<ns::Number>& port);
// An https URL of host, path and query, with no user, password, fragment or
// port.
ns::Ref<ns::URL> URLWithHost(const ns::Ref<ns::String>& host, const ns::Ref<ns::String>& path,
                             const ns::Ref<ns::String>& query);

}  // namespace basalt
