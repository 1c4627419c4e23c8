// URL composition through the platform's URL components, with "+" in the
// query carried through the encoding as the replacement marker.
#include "Basalt/Foundation+Halvern/URLComposition.hpp"

#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/ReplacementMarker.hpp"
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"
#include "Basalt/Foundation+Halvern/StringTests.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLComponents.hpp"

namespace basalt {

ns::Ref<ns::URL> URLWithHost(const ns::Ref<ns::String>& host, const ns::Ref<ns::String>& path,
                             const ns::Ref<ns::String>& query, const ns::Ref<ns::String>& user,
                             const ns::Ref<ns::String>& password, const ns::Ref<ns::String>& fragment,
                             const ns::Ref<ns::String>& scheme, const ns::Ref<ns::Number>& port) {
    NS_ASSERT(path && path->hasPrefix(u"/"), "URLWithHost", kFoundationGroup);
    NS_ASSERT(!contains(query, replacementMarker()), "URLWithHost", kFoundationGroup);
    const auto plus = ns::String::withUnits(u"+");

    const auto components = ns::URLComponents::components();
    components->setScheme(scheme);
    components->setHost(host);
    components->setPath(path);
    components->setQuery(replaced(query, plus, replacementMarker()));
    components->setUser(user);
    components->setPassword(password);
    components->setFragment(fragment);
    components->setPort(port);
    if (query) {
        components->setPercentEncodedQuery(
            replaced(components->percentEncodedQuery(), replacementMarker(), ns::String::withUnits(u"%2B")));
    }

    auto url = components->URL();
    NS_ASSERT(url, "URLWithHost", kFoundationGroup);
    return url;
}

ns::Ref<ns::URL> URLWithHost(const ns::Ref<ns::String>& host, const ns::Ref<ns::String>& path,
                             const ns::Ref<ns::String>& query) {
    return URLWithHost(host, path, query, nullptr, nullptr, nullptr, ns::String::withUnits(u"https"), nullptr);
}

}  // namespace basalt
