// The registry of methods and forwarders by class, and the lookup that
// sending a message makes in it.
#include "platform/foundation/MessageSending.hpp"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

struct ClassEntry {
    detail::ClassKind kind;
    std::unordered_map<Selector, Method, Selector::Hash> methods;
    Forwarder forwarder;
};

detail::Methods rootClassMethods();
detail::Methods dictionaryMethods();

class Registry {
public:
    static Registry& shared() {
        static auto* registry = new Registry;  // outlives static destruction, as sends may
        return *registry;
    }

    void addMethods(detail::ClassKind kind, const detail::Methods& methods) {
        const std::unique_lock lock(mutex_);
        auto& entry = entryFor(kind);
        for (const auto& [selector, method] : methods) entry.methods.insert_or_assign(selector, method);
    }

    void setForwarder(detail::ClassKind kind, Forwarder forwarder) {
        const std::unique_lock lock(mutex_);
        entryFor(kind).forwarder = std::move(forwarder);
    }

    // The first method for selector, or the first forwarder, in the order
    // of lookup; copied, so that it is called without the lock.
    std::optional<Method> methodFor(const Object& receiver, Selector selector) const {
        const std::shared_lock lock(mutex_);
        const ClassEntry* found =
            findFor(receiver, [selector](const ClassEntry& entry) { return entry.methods.contains(selector); });
        if (!found) return std::nullopt;
        return found->methods.at(selector);
    }

    Forwarder forwarderFor(const Object& receiver) const {
        const std::shared_lock lock(mutex_);
        const ClassEntry* found = findFor(receiver, [](const ClassEntry& entry) { return bool(entry.forwarder); });
        return found ? found->forwarder : Forwarder();
    }

private:
    Registry() {
        addMethods(detail::classKind<Object>(), rootClassMethods());
        addMethods(detail::classKind<Dictionary>(), dictionaryMethods());
    }

    ClassEntry& entryFor(detail::ClassKind kind) {
        for (auto& entry : entries_)
            if (entry->kind.type == kind.type) return *entry;
        return *entries_.emplace_back(std::make_unique<ClassEntry>(ClassEntry{kind, {}, {}}));
    }

    // The receiver's own class first, then the classes it derives from, the
    // one registered last first.
    template <class Wanted>
    const ClassEntry* findFor(const Object& receiver, Wanted&& wanted) const {
        const std::type_index type = typeid(receiver);
        for (const auto& entry : entries_)
            if (entry->kind.type == type) {
                if (wanted(*entry)) return entry.get();
                break;
            }
        for (std::size_t i = entries_.size(); i-- > 0;) {
            const auto& entry = *entries_[i];
            if (entry.kind.type != type && entry.kind.isKind(receiver) && wanted(entry)) return &entry;
        }
        return nullptr;
    }

    mutable std::shared_mutex mutex_;
    std::vector<std::unique_ptr<ClassEntry>> entries_;
};

std::string addressOf(const Object& object) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&object));
    return address;
}

std::string methodName(const Object& receiver, Selector selector) {
    return "-[" + std::string(receiver.className()) + " " + selector.name()->UTF8String() + "]";
}

[[noreturn]] void raiseUnrecognized(const Object& receiver, Selector selector) {
    Exception::raise(NSInvalidArgumentException, methodName(receiver, selector) +
                                                     ": unrecognized selector sent to instance " + addressOf(receiver));
}

Ref<Object> count(std::size_t value) { return Number::numberWithUnsignedInteger(value); }

detail::Methods rootClassMethods() {
    return MethodTable<Object>()
        .method(u"description",
                [](Object& receiver, MessageArguments) -> Ref<Object> { return receiver.description(); })
        .method(u"self", [](Object& receiver, MessageArguments) { return receiver.self(); })
        .method(u"copy", [](Object& receiver, MessageArguments) { return receiver.copy(); })
        .method(u"valueForKey:",
                [](Object& receiver, MessageArguments arguments) {
                    const auto key = cast<String>(arguments[0]);
                    if (!key) Exception::raise(NSInvalidArgumentException, "valueForKey: needs a text key");
                    return receiver.valueForKey(*key);
                })
        .untyped();
}

detail::Methods dictionaryMethods() {
    return MethodTable<Dictionary>()
        .method(u"count", [](Dictionary& receiver, MessageArguments) { return count(receiver.count()); })
        .method(u"allKeys", [](Dictionary& receiver, MessageArguments) -> Ref<Object> { return receiver.allKeys(); })
        .method(u"allValues",
                [](Dictionary& receiver, MessageArguments) -> Ref<Object> { return receiver.allValues(); })
        .method(u"objectForKey:",
                [](Dictionary& receiver, MessageArguments arguments) {
                    return arguments[0] ? receiver.objectForKey(arguments[0]) : nullptr;
                })
        .untyped();
}

}  // namespace

namespace detail {

void addMethods(ClassKind kind, const Methods& methods) { Registry::shared().addMethods(kind, methods); }

void setForwarder(ClassKind kind, Forwarder forwarder) { Registry::shared().setForwarder(kind, std::move(forwarder)); }

std::u16string setterName(std::u16string_view name) {
    std::u16string setter(u"set");
    setter.append(name).push_back(u':');
    if (!name.empty() && setter[3] >= u'a' && setter[3] <= u'z')
        setter[3] = static_cast<char16_t>(setter[3] - u'a' + u'A');
    return setter;
}

void raiseWrongArgument(const Object& receiver, Selector selector, const Object& argument) {
    Exception::raise(NSInvalidArgumentException, methodName(receiver, selector) + ": a " +
                                                     std::string(argument.className()) +
                                                     " is not a value of this property");
}

}  // namespace detail

void Invocation::invokeWithTarget(const Ref<Object>& target) {
    returnValue_ = sendMessage(target, selector_, arguments_);
}

bool respondsToSelector(const Object& receiver, Selector selector) {
    return Registry::shared().methodFor(receiver, selector).has_value();
}

Ref<Object> sendMessage(const Ref<Object>& receiver, Selector selector, MessageArguments arguments) {
    if (!receiver) return nullptr;  // a message to nothing answers nothing
    if (arguments.size() != selector.argumentCount())
        Exception::raise(NSInvalidArgumentException, methodName(*receiver, selector) + ": takes " +
                                                         std::to_string(selector.argumentCount()) + " arguments, not " +
                                                         std::to_string(arguments.size()));
    if (const auto method = Registry::shared().methodFor(*receiver, selector)) return (*method)(receiver, arguments);
    const auto forwarder = Registry::shared().forwarderFor(*receiver);
    if (!forwarder) raiseUnrecognized(*receiver, selector);
    Invocation invocation(selector, {arguments.begin(), arguments.end()});
    forwarder(receiver, invocation);
    return invocation.returnValue();
}

void setValueForKey(const Ref<Object>& receiver, const String& key, Ref<Object> value) {
    const auto selector = Selector::named(detail::setterName(key.view()));
    if (!respondsToSelector(*receiver, selector))
        Exception::raise(NSUndefinedKeyException, "[<" + std::string(receiver->className()) + " " +
                                                      addressOf(*receiver) +
                                                      "> setValue:forUndefinedKey:]: this class is not key value "
                                                      "coding-compliant for the key " +
                                                      key.UTF8String() + ".");
    const Ref<Object> arguments[] = {std::move(value)};
    sendMessage(receiver, selector, arguments);
}

}  // namespace ns
