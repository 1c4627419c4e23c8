// What every object gets: attached values keyed by key identity and held as
// long as the object, id, and instances made from dictionaries of property
// values.
#include <memory>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using namespace basalt;
using list_values::number;
using testing_support::raisedName;

namespace {

// A caller's model class with two settable properties and a read-only one.
class Bookmark final : public Object {
public:
    static void registerProperties() {
        registerMethods(MethodTable<Bookmark>()
                            .property(u"title", &Bookmark::title, &Bookmark::setTitle)
                            .property(u"visits", &Bookmark::visits, &Bookmark::setVisits)
                            .property(u"kind", &Bookmark::kind));
    }

    Ref<String> title() const { return title_; }
    void setTitle(Ref<String> title) { title_ = std::move(title); }
    Ref<Number> visits() const { return visits_; }
    void setVisits(Ref<Number> visits) { visits_ = std::move(visits); }
    Ref<String> kind() const { return u"bookmark"_s; }

private:
    Ref<String> title_;
    Ref<Number> visits_;
};

class ObjectExtensions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Bookmark::registerProperties(); }
};

}  // namespace

TEST_F(ObjectExtensions, KeysAreTheirObjectsNotTheirTexts) {
    const auto object = u"carrier"_s;
    const auto key = u"key"_s;
    const auto sameText = u"key"_s;
    setAssociatedValue(object, number(1), key);
    setAssociatedValue(object, number(2), sameText);
    EXPECT_TRUE(isEqual(associatedValueForKey(object, key), number(1)));
    EXPECT_TRUE(isEqual(associatedValueForKey(object, sameText), number(2)));
    EXPECT_EQ(associatedValueForKey(u"carrier"_s, key), nullptr);  // an equal object carries nothing

    setAssociatedValue(object, number(3), key);
    EXPECT_TRUE(isEqual(associatedValueForKey(object, key), number(3)));
    setAssociatedValue(object, nullptr, key);
    EXPECT_EQ(associatedValueForKey(object, key), nullptr);
    EXPECT_TRUE(isEqual(associatedValueForKey(object, sameText), number(2)));
}

TEST_F(ObjectExtensions, TheDefaultKeyIsOneFixedTextObject) {
    const auto object = u"carrier"_s;
    EXPECT_EQ(utf8(defaultAssociatedValueKey()), "HalvernAssociatedValue");
    EXPECT_EQ(defaultAssociatedValueKey(), defaultAssociatedValueKey());
    setAssociatedValue(object, u"v"_s);
    EXPECT_EQ(utf8(cast<String>(associatedValue(object))), "v");
    EXPECT_EQ(utf8(cast<String>(associatedValueForKey(object, defaultAssociatedValueKey()))), "v");
    EXPECT_EQ(associatedValueForKey(object, u"HalvernAssociatedValue"_s), nullptr);
    setAssociatedValue(object, nullptr);
    EXPECT_EQ(associatedValue(object), nullptr);
}

TEST_F(ObjectExtensions, ValuesAreHeldUntilReplacedOrTheirObjectGoes) {
    const auto key = u"key"_s;
    auto object = u"carrier"_s;
    std::weak_ptr<Object> first = [&] {
        auto value = mutableObject(u"first"_s);
        setAssociatedValue(object, value, key);
        return std::weak_ptr<Object>(value);
    }();
    EXPECT_FALSE(first.expired());
    std::weak_ptr<Object> second = [&] {
        auto value = mutableObject(u"second"_s);
        setAssociatedValue(object, value, key);
        return std::weak_ptr<Object>(value);
    }();
    EXPECT_TRUE(first.expired());
    object.reset();
    EXPECT_TRUE(second.expired());
}

TEST_F(ObjectExtensions, AnAbsentObjectCarriesNothingAndIdIsTheObjectItself) {
    setAssociatedValue(nullptr, number(1), u"key"_s);
    setAssociatedValue(nullptr, number(1));
    EXPECT_EQ(associatedValueForKey(nullptr, u"key"_s), nullptr);
    EXPECT_EQ(associatedValue(nullptr), nullptr);
    const auto object = u"x"_s;
    EXPECT_EQ(id(object), object);
    EXPECT_EQ(id(Ref<Object>()), nullptr);
}

TEST_F(ObjectExtensions, NewWithSetsEachNamedProperty) {
    const auto made =
        newWith<Bookmark>(Dictionary::withEntries({{u"title"_s, u"Pelloray"_s}, {u"visits"_s, number(7)}}));
    EXPECT_EQ(utf8(made->title()), "Pelloray");
    EXPECT_TRUE(isEqual(made->visits(), number(7)));
    EXPECT_TRUE(isEqual(made->valueForKey(*u"visits"_s), number(7)));
    const auto plain = newWith<Bookmark>(nullptr);
    EXPECT_EQ(plain->title(), nullptr);
    EXPECT_NE(plain, newWith<Bookmark>(nullptr));
}

TEST_F(ObjectExtensions, NewWithRaisesForWhatIsNoSettableProperty) {
    const struct {
        Ref<Dictionary> properties;
        const char* raised;
    } cases[] = {
        {Dictionary::withEntries({{u"colour"_s, u"red"_s}}), "NSUndefinedKeyException"},
        {Dictionary::withEntries({{u"kind"_s, u"other"_s}}), "NSUndefinedKeyException"},  // read-only
        {Dictionary::withEntries({{number(1), u"x"_s}}), "NSInvalidArgumentException"},
        {Dictionary::withEntries({{u"visits"_s, u"seven"_s}}), "NSInvalidArgumentException"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raisedName([&] { newWith<Bookmark>(c.properties); }), c.raised) << utf8(c.properties->description());
}
