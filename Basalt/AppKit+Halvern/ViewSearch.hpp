// Searches through a view tree: the first view of a class, every view, and
// the view of a tag that must be there.
#pragma once

#include <functional>

#include "platform/appkit/View.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

namespace detail {

// The first view of the tree for which matches answers true, depth first,
// each view before its subviews and a subview's whole tree before the next
// subview; absent when there is none.
ns::Ref<ns::View> firstViewMatching(const ns::Ref<ns::View>& view, const std::function<bool(const ns::View&)>& matches);

}  // namespace detail

// The first view of the tree, the receiver included, that is a T or of a
// class derived from T (in the order of firstViewMatching); absent when there
// is none. The class is the template argument: viewWithClass<ns::Button>(v).
template <class T>
ns::Ref<T> viewWithClass(const ns::Ref<ns::View>& view) {
    return std::static_pointer_cast<T>(
        detail::firstViewMatching(view, [](const ns::View& candidate) { return dynamic_cast<const T*>(&candidate); }));
}

// An unchangeable list of the receiver and every view below it, depth first,
// each view before its subviews. Absent for an absent view.
ns::Ref<ns::Array> allSubviews(const ns::Ref<ns::View>& view);

// The view that viewWithTag finds (the receiver or a view below it with
// that tag). When there is none, an assertion stops the process: the caller
// counted on it.
ns::Ref<ns::View> assertedViewWithTag(const ns::Ref<ns::View>& view, long tag);

}  // namespace basalt
