// The registry of principal classes, filled before main runs.
#include "platform/findersync/PrincipalClass.hpp"

#include <map>
#include <mutex>
#include <string>

#include "platform/findersync/FinderSync.hpp"

namespace fi {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, PrincipalFactory, std::less<>> factories;
};

// Made on first use, so registrations from the static objects of any file
// find it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerPrincipalClass(std::string_view name, PrincipalFactory factory) {
    auto& classes = registry();
    const std::lock_guard lock(classes.mutex);
    classes.factories.insert_or_assign(std::string(name), std::move(factory));
}

ns::Ref<FinderSync> makePrincipal(std::string_view name) {
    PrincipalFactory factory;
    {
        auto& classes = registry();
        const std::lock_guard lock(classes.mutex);
        const auto found = classes.factories.find(name);
        if (found == classes.factories.end()) return nullptr;
        factory = found->second;
    }
    return factory();
}

}  // namespace fi
