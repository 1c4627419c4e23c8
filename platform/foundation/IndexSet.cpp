// Index sets and their description in the platform's shape.
#include "platform/foundation/IndexSet.hpp"

#include <string>

#include "platform/foundation/String.hpp"

namespace ns {

Ref<IndexSet> IndexSet::indexSet() { return std::make_shared<IndexSet>(Passkey(), Indexes()); }

Ref<IndexSet> IndexSet::indexSetWithIndex(std::size_t index) {
    return std::make_shared<IndexSet>(Passkey(), Indexes{index});
}

Ref<IndexSet> IndexSet::indexSetWithIndexes(std::initializer_list<std::size_t> indexes) {
    return std::make_shared<IndexSet>(Passkey(), Indexes(indexes));
}

Ref<IndexSet> IndexSet::indexSetWithIndexesInRange(Range range) {
    Indexes indexes;
    for (std::size_t index = range.location; index < range.end(); ++index) indexes.insert(indexes.end(), index);
    return std::make_shared<IndexSet>(Passkey(), std::move(indexes));
}

std::string_view IndexSet::className() const { return "NSIndexSet"; }

Ref<String> IndexSet::description() const {
    // Runs of consecutive indexes print as "first-last".
    std::string runs;
    std::size_t rangeCount = 0;
    for (auto it = indexes_.begin(); it != indexes_.end();) {
        const std::size_t first = *it;
        std::size_t last = first;
        while (++it != indexes_.end() && *it == last + 1) last = *it;
        if (rangeCount++ != 0) runs += ' ';
        runs += std::to_string(first);
        if (last != first) runs += '-' + std::to_string(last);
    }
    return String::withUTF8Lossy("<" + std::string(className()) +
                                 ">[number of indexes: " + std::to_string(indexes_.size()) + " (in " +
                                 std::to_string(rangeCount) + " ranges), indexes: (" + runs + ")]");
}

bool IndexSet::isEqual(const Object& other) const {
    const auto* set = dynamic_cast<const IndexSet*>(&other);
    return set && set->indexes_ == indexes_;
}

std::size_t IndexSet::hash() const { return indexes_.size(); }

Ref<Object> IndexSet::copy() const { return self(); }

Ref<MutableIndexSet> MutableIndexSet::indexSet() { return std::make_shared<MutableIndexSet>(Passkey(), Indexes()); }

std::string_view MutableIndexSet::className() const { return "NSMutableIndexSet"; }

Ref<Object> MutableIndexSet::copy() const { return std::make_shared<IndexSet>(Passkey(), indexes_); }

}  // namespace ns
