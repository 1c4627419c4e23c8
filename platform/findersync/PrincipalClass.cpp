// Principal classes in the process's registry of classes.
#include "platform/findersync/PrincipalClass.hpp"

#include "platform/findersync/FinderSync.hpp"
#include "platform/foundation/ClassRegistry.hpp"

namespace fi {

void registerPrincipalClass(std::string_view name, PrincipalFactory factory) {
    ns::registerClass(name, [factory = std::move(factory)]() -> ns::Ref<ns::Object> { return factory(); });
}

ns::Ref<FinderSync> makePrincipal(std::string_view name) {
    return std::dynamic_pointer_cast<FinderSync>(ns::makeObjectOfClass(name));
}

}  // namespace fi
