// Messages sent by name: selectors registered once, methods found in the
// receiver's class and the classes it derives from, forwarding of the rest,
// and key-value coding through a class's registered properties.
#include <gtest/gtest.h>

#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using testing_support::raisedName;

namespace {

// A plain class of a caller, with a text property and a read-only number.
class Pet : public Object {
public:
    Ref<String> name() const { return name_; }
    void setName(Ref<String> name) { name_ = std::move(name); }
    Ref<Number> legs() const { return Number::numberWithInteger(4); }
    std::string_view className() const override { return "Pet"; }

private:
    Ref<String> name_;
};

class Dog final : public Pet {
public:
    std::string_view className() const override { return "Dog"; }
};

// A class that answers every message it does not implement with its name.
class Echo final : public Object {};

Ref<Object> send(const Ref<Object>& receiver, std::u16string_view name, MessageArguments arguments = {}) {
    return sendMessage(receiver, Selector::named(name), arguments);
}

class MessageSending : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerMethods(MethodTable<Pet>()
                            .property(u"name", &Pet::name, &Pet::setName)
                            .property<Number>(u"legs", &Pet::legs)
                            .method(u"rename:", [](Pet& pet, MessageArguments arguments) -> Ref<Object> {
                                pet.setName(cast<String>(arguments[0]));
                                return pet.self();
                            }));
        registerMethods(MethodTable<Dog>().method(
            u"legs", [](Dog&, MessageArguments) -> Ref<Object> { return Number::numberWithInteger(3); }));
        registerForwarder<Echo>([](const Ref<Object>&, Invocation& invocation) {
            invocation.setReturnValue(NSStringFromSelector(invocation.selector()));
        });
    }
};

}  // namespace

TEST_F(MessageSending, SelectorsOfOneNameAreOneSelector) {
    EXPECT_EQ(Selector::named(u"title"), NSSelectorFromString(*String::withUnits(u"title")));
    EXPECT_EQ(NSStringFromSelector(Selector::named(u"title")), NSStringFromSelector(Selector::named(u"title")));
    EXPECT_FALSE(Selector::named(u"title") == Selector::named(u"title:"));
    EXPECT_EQ(Selector::named(u"setValue:forKey:").argumentCount(), 2u);
}

TEST_F(MessageSending, RegisteredMethodsAnswerAndSubclassesOverrideOrInherit) {
    const auto pet = std::make_shared<Pet>();
    const auto dog = std::make_shared<Dog>();
    const Ref<Object> rex[] = {u"Rex"_s};
    EXPECT_EQ(send(dog, u"rename:", rex), dog);
    EXPECT_EQ(utf8(cast<String>(send(dog, u"name"))), "Rex");
    EXPECT_EQ(cast<Number>(send(pet, u"legs"))->integerValue(), 4);
    EXPECT_EQ(cast<Number>(send(dog, u"legs"))->integerValue(), 3);
    EXPECT_EQ(send(dog, u"self"), dog);
    EXPECT_TRUE(respondsToSelector(*dog, Selector::named(u"setName:")));
    EXPECT_FALSE(respondsToSelector(*pet, Selector::named(u"setLegs:")));
    EXPECT_EQ(send(nullptr, u"name"), nullptr);
}

TEST_F(MessageSending, UnknownMessagesAreForwardedOrRaise) {
    EXPECT_EQ(utf8(cast<String>(send(std::make_shared<Echo>(), u"anything"))), "anything");
    const Ref<Object> one[] = {u"x"_s};
    EXPECT_EQ(utf8(cast<String>(send(std::make_shared<Echo>(), u"with:", one))), "with:");
    EXPECT_EQ(send(std::make_shared<Echo>(), u"description")->description()->view().substr(0, 9), u"<NSObject");
    try {
        send(std::make_shared<Pet>(), u"bark");
        FAIL() << "no exception";
    } catch (const Exception& exception) {
        EXPECT_EQ(utf8(exception.name()), "NSInvalidArgumentException");
        EXPECT_TRUE(utf8(exception.reason()).starts_with("-[Pet bark]: unrecognized selector sent to instance 0x"));
    }
    EXPECT_EQ(raisedName([] { send(std::make_shared<Pet>(), u"rename:"); }), "NSInvalidArgumentException");
}

TEST_F(MessageSending, DictionariesAnswerTheirOwnMessages) {
    const auto entries = Dictionary::withEntries({{u"count"_s, u"entry"_s}, {u"a"_s, u"b"_s}});
    EXPECT_EQ(cast<Number>(send(entries, u"count"))->integerValue(), 2);
    const Ref<Object> key[] = {u"a"_s};
    EXPECT_EQ(utf8(cast<String>(send(entries, u"objectForKey:", key))), "b");
    EXPECT_EQ(utf8(cast<String>(send(entries, u"valueForKey:", key))), "b");
}

TEST_F(MessageSending, KeyValueCodingGoesThroughRegisteredProperties) {
    const auto pet = std::make_shared<Pet>();
    setValueForKey(pet, *u"name"_s, u"Tom"_s);
    EXPECT_EQ(utf8(cast<String>(pet->valueForKey(*u"name"_s))), "Tom");
    EXPECT_EQ(cast<Number>(pet->valueForKey(*u"legs"_s))->integerValue(), 4);
    setValueForKey(pet, *u"name"_s, nullptr);
    EXPECT_EQ(pet->name(), nullptr);

    EXPECT_EQ(raisedName([&] { setValueForKey(pet, *u"legs"_s, Number::numberWithInteger(2)); }),
              "NSUndefinedKeyException");
    EXPECT_EQ(raisedName([&] { pet->valueForKey(*u"colour"_s); }), "NSUndefinedKeyException");
    EXPECT_EQ(raisedName([&] { setValueForKey(pet, *u"name"_s, Number::numberWithInteger(2)); }),
              "NSInvalidArgumentException");
}
