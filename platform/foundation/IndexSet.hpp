// Sets of list indexes, kept in ascending order, as operations that act on
// several positions of a list at once take them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <set>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class IndexSet : public Object {
protected:
    // Construction goes through the factories.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Indexes = std::set<std::size_t>;

    IndexSet(Passkey, Indexes indexes) : indexes_(std::move(indexes)) {}

    static Ref<IndexSet> indexSet();
    static Ref<IndexSet> indexSetWithIndex(std::size_t index);
    static Ref<IndexSet> indexSetWithIndexes(std::initializer_list<std::size_t> indexes);
    static Ref<IndexSet> indexSetWithIndexesInRange(Range range);

    std::size_t count() const noexcept { return indexes_.size(); }
    bool containsIndex(std::size_t index) const { return indexes_.count(index) != 0; }
    // NSNotFound when the set is empty.
    std::size_t firstIndex() const noexcept { return indexes_.empty() ? NSNotFound : *indexes_.begin(); }
    std::size_t lastIndex() const noexcept { return indexes_.empty() ? NSNotFound : *indexes_.rbegin(); }
    Indexes::const_iterator begin() const noexcept { return indexes_.begin(); }
    Indexes::const_iterator end() const noexcept { return indexes_.end(); }

    std::string_view className() const override;
    // "<NSIndexSet>[number of indexes: 2 (in 2 ranges), indexes: (1 3)]"
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    Ref<Object> copy() const override;

protected:
    Indexes indexes_;
};

class MutableIndexSet final : public IndexSet {
public:
    using IndexSet::IndexSet;

    static Ref<MutableIndexSet> indexSet();

    void addIndex(std::size_t index) { indexes_.insert(index); }
    void removeIndex(std::size_t index) { indexes_.erase(index); }

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
