// Principal classes in the process's registry of classes.
#include "platform/findersync/PrincipalClass.hpp"

#include "platform/findersync/FinderSync.hpp"

namespace fi {

ns::Ref<FinderSync> makePrincipal(std::string_view name) {
    return std::dynamic_pointer_cast<FinderSync>(ns::makeObjectOfClass(name));
}

}  // namespace fi
