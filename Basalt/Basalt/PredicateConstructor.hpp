// makePredicate: a predicate built from the platform's predicate syntax.
#pragma once

#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Format.hpp"
#include "platform/foundation/Predicate.hpp"

namespace basalt {

// A predicate from the platform's predicate syntax. A placeholder inside
// single quotes would be taken as literal text, so it is refused.
template <class... Arguments>
ns::Ref<ns::Predicate> makePredicate(const ns::FormatText& format, const Arguments&... arguments) {
    NS_ASSERT_TEXT(format.units().find(u"'%@'") == std::u16string_view::npos,
                   "[format rangeOfString:@\"'%@'\"].location == NSNotFound", "makePredicate", kBasaltGroup);
    return ns::Predicate::predicateWithFormat(format, arguments...);
}

}  // namespace basalt
