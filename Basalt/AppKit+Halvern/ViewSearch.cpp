// View tree searches.
#include "Basalt/AppKit+Halvern/ViewSearch.hpp"

#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Assert.hpp"

namespace basalt {

namespace {

void appendTree(const ns::Ref<ns::View>& view, ns::Array::Storage& views) {
    views.push_back(view);
    for (const auto& subview : view->subviews()) appendTree(subview, views);
}

}  // namespace

ns::Ref<ns::View> detail::firstViewMatching(const ns::Ref<ns::View>& view,
                                            const std::function<bool(const ns::View&)>& matches) {
    if (!view) return nullptr;
    if (matches(*view)) return view;
    for (const auto& subview : view->subviews())
        if (auto found = firstViewMatching(subview, matches)) return found;
    return nullptr;
}

ns::Ref<ns::Array> allSubviews(const ns::Ref<ns::View>& view) {
    if (!view) return nullptr;
    ns::Array::Storage views;
    appendTree(view, views);
    return ns::Array::withObjects(std::move(views));
}

ns::Ref<ns::View> assertedViewWithTag(const ns::Ref<ns::View>& view, long tag) {
    if (!view) return nullptr;
    auto found = view->viewWithTag(tag);
    NS_ASSERT_TEXT(found, "view", "-[NSView(NSView_ClassSelection) assertedViewWithTag:]", kAppKitGroup);
    return found;
}

}  // namespace basalt
