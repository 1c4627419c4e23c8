// Conversions of lists: encoders with their failure reports, sets, joins,
// and reordered and flattened copies.
#include "Basalt/Foundation+Halvern/ArrayConversions.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "Basalt/Foundation+Halvern/EncodingReports.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

const ns::String& requireText(const ns::Ref<ns::Object>& member, const char* operation) {
    const auto* text = dynamic_cast<const ns::String*>(member.get());
    if (!text)
        ns::Exception::raise(ns::NSInvalidArgumentException, std::string(operation) + ": member is a " +
                                                                 std::string(member->className()) + ", not a text");
    return *text;
}

}  // namespace

ns::Ref<ns::Data> JSONData(const ns::Ref<ns::Array>& list) { return list ? detail::reportedJSONData(list) : nullptr; }

ns::Ref<ns::Data> XMLData(const ns::Ref<ns::Array>& list) { return list ? detail::reportedXMLData(list) : nullptr; }

ns::Ref<ns::Set> set(const ns::Ref<ns::Array>& list) { return list ? ns::Set::withArray(*list) : nullptr; }

ns::Ref<ns::OrderedSet> orderedSet(const ns::Ref<ns::Array>& list) {
    return list ? ns::OrderedSet::withArray(*list) : nullptr;
}

ns::Ref<ns::MutableArray> mutableObject(const ns::Ref<ns::Array>& list) {
    return list ? ns::MutableArray::withArray(*list) : nullptr;
}

ns::Ref<ns::String> string(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    std::u16string text;
    detail::walk(*list,
                 [&text](const ns::Ref<ns::Object>& member) { text.append(requireText(member, "string").view()); });
    return ns::String::withUnits(std::move(text));
}

ns::Ref<ns::String> path(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    auto joinedPath = ns::String::empty();
    detail::walk(*list, [&joinedPath](const ns::Ref<ns::Object>& member) {
        joinedPath = joinedPath->stringByAppendingPathComponent(requireText(member, "path").view());
    });
    return joinedPath;
}

ns::Ref<ns::String> joined(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& separator) {
    if (!list) return nullptr;
    std::u16string text;
    for (std::size_t i = 0; i < list->count(); ++i) {
        if (i != 0 && separator) text.append(separator->view());
        text.append(list->objects()[i]->description()->view());
    }
    return ns::String::withUnits(std::move(text));
}

ns::Ref<ns::Array> sorted(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    auto members = list->objects();
    std::stable_sort(members.begin(), members.end(), [](const ns::Ref<ns::Object>& a, const ns::Ref<ns::Object>& b) {
        return a->compare(*b) == ns::ComparisonResult::Ascending;
    });
    return ns::Array::withObjects(std::move(members));
}

ns::Ref<ns::Array> reverseArray(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    return ns::Array::withObjects(ns::Array::Storage(list->objects().rbegin(), list->objects().rend()));
}

ns::Ref<ns::Array> flattenedArray(const ns::Ref<ns::Array>& list) {
    if (!list) return nullptr;
    const auto flat = ns::MutableArray::array();
    _addArrayContents(list, flat);
    return ns::cast<ns::Array>(flat->copy());
}

void _addArrayContents(const ns::Ref<ns::Array>& source, const ns::Ref<ns::MutableArray>& target) {
    if (!source || !target) return;
    // Each level is a list and the position of its next member.
    std::vector<std::pair<ns::Ref<ns::Array>, std::size_t>> levels{{source, 0}};
    while (!levels.empty()) {
        auto& [list, next] = levels.back();
        if (next == list->count()) {
            levels.pop_back();
            continue;
        }
        const auto member = list->objects()[next++];
        if (auto nested = ns::cast<ns::Array>(member))
            levels.emplace_back(std::move(nested), 0);
        else
            target->addObject(member);
    }
}

}  // namespace basalt
