// The shared null object.
#include "platform/foundation/Null.hpp"

#include "platform/foundation/String.hpp"

namespace ns {

const Ref<Null>& Null::null() {
    static const auto instance = std::make_shared<Null>(Passkey<Null>());
    return instance;
}

std::string_view Null::className() const { return "NSNull"; }

Ref<String> Null::description() const { return u"<null>"_s; }

}  // namespace ns
