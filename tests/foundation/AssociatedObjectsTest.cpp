// Attached values: replaced and removed by key identity, released with the
// object that carries them, and safe to use from many threads at once.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/AssociatedObjects.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

TEST(AssociatedObjects, KeysCompareByIdentityAndAbsentRemoves) {
    const auto carrier = String::withUnits(u"carrier");
    const auto key = String::withUnits(u"key");
    const auto equalKey = String::withUnits(u"key");
    EXPECT_EQ(associatedObject(*carrier, key.get()), nullptr);

    const auto first = Number::numberWithInteger(1);
    const auto second = Number::numberWithInteger(2);
    setAssociatedObject(*carrier, key.get(), first);
    setAssociatedObject(*carrier, equalKey.get(), second);
    EXPECT_EQ(associatedObject(*carrier, key.get()), first);
    EXPECT_EQ(associatedObject(*carrier, equalKey.get()), second);
    EXPECT_EQ(associatedObject(*String::withUnits(u"carrier"), key.get()), nullptr)
        << "an equal object carries nothing";

    setAssociatedObject(*carrier, key.get(), second);
    EXPECT_EQ(associatedObject(*carrier, key.get()), second);
    setAssociatedObject(*carrier, key.get(), nullptr);
    EXPECT_EQ(associatedObject(*carrier, key.get()), nullptr);
    EXPECT_EQ(associatedObject(*carrier, equalKey.get()), second);
}

TEST(AssociatedObjects, ValuesAreHeldUntilTheObjectGoes) {
    static const char key = 0;
    std::weak_ptr<Object> value;
    {
        const auto carrier = String::withUnits(u"carrier");
        {
            auto attached = Number::numberWithInteger(7);
            value = attached;
            setAssociatedObject(*carrier, &key, std::move(attached));
        }
        EXPECT_FALSE(value.expired()) << "the carrier holds its value strongly";
    }
    EXPECT_TRUE(value.expired()) << "destroying the carrier releases its values";
}

// A value whose destruction attaches to or destroys other carriers must not
// deadlock on the table's locks.
class AttachesWhenDestroyed final : public Object {
public:
    explicit AttachesWhenDestroyed(Ref<Object> other) : other_(std::move(other)) {}
    ~AttachesWhenDestroyed() override { setAssociatedObject(*other_, this, String::withUnits(u"late")); }

private:
    Ref<Object> other_;
};

TEST(AssociatedObjects, ReleasingAValueMayAttachInTurn) {
    static const char key = 0;
    const auto other = String::withUnits(u"other");
    const auto carrier = String::withUnits(u"carrier");
    setAssociatedObject(*carrier, &key, std::make_shared<AttachesWhenDestroyed>(other));
    setAssociatedObject(*carrier, &key, nullptr);  // replaced: the old value is destroyed

    auto nested = String::withUnits(u"nested");
    setAssociatedObject(*nested, &key, std::make_shared<AttachesWhenDestroyed>(other));
    nested.reset();  // destroyed with its attachment
    SUCCEED();
}

TEST(AssociatedObjects, EachReadSeesOneWholeWrite) {
    static const char key = 0;
    const auto carrier = String::withUnits(u"carrier");
    const auto a = Number::numberWithInteger(1);
    const auto b = Number::numberWithInteger(2);
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                if (t % 2 == 0) {
                    setAssociatedObject(*carrier, &key, (i % 2) ? a : b);
                } else if (const auto read = associatedObject(*carrier, &key); read && read != a && read != b) {
                    torn = true;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(torn);
}

}  // namespace
