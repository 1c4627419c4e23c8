// The registry of classes by name, filled before main runs.
#include "platform/foundation/ClassRegistry.hpp"

#include <map>
#include <mutex>
#include <string>

namespace ns {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ClassFactory, std::less<>> factories;
};

// Made on first use, so registrations from the static objects of any file
// find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerClass(std::string_view name, ClassFactory factory) {
    auto& classes = registry();
    const std::lock_guard lock(classes.mutex);
    classes.factories.insert_or_assign(std::string(name), std::move(factory));
}

Ref<Object> makeObjectOfClass(std::string_view name) {
    ClassFactory factory;
    {
        auto& classes = registry();
        const std::lock_guard lock(classes.mutex);
        const auto found = classes.factories.find(name);
        if (found == classes.factories.end()) return nullptr;
        factory = found->second;
    }
    return factory();
}

}  // namespace ns
