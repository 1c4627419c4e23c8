// The one object that stands for "nothing" inside collections.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Null final : public Object {
public:
    explicit Null(Passkey<Null>) {}

    static const Ref<Null>& null();

    std::string_view className() const override;
    Ref<String> description() const override;  // "<null>"
};

}  // namespace ns
