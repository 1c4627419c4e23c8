// The JSON and XML property-list encoders as the collection extensions call
// them: the encoder's data, or, when it gives none or reports an error, a
// failure line at level 3 and absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Data;
}  // namespace ns

namespace basalt::detail {

// Compact JSON of collection; a member JSON cannot represent raises
// NSInvalidArgumentException. Fails with "Error: JSON write fails! input %@
// data %@ err %@".
ns::Ref<ns::Data> reportedJSONData(const ns::Ref<ns::Object>& collection);
// An XML property list (version 1.0). Fails with "Error: XML write fails!
// input %@ data %@ err %@".
ns::Ref<ns::Data> reportedXMLData(const ns::Ref<ns::Object>& collection);

}  // namespace basalt::detail
