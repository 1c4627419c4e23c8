// The shared workspace: the desktop's services for opening things.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Workspace final : public Object {
public:
    static Ref<Workspace> sharedWorkspace();

    std::string_view className() const override;
};

}  // namespace ns
