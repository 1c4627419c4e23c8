// The shared application object of the process.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Application final : public Object {
public:
    static Ref<Application> sharedApplication();

    std::string_view className() const override;
};

}  // namespace ns
