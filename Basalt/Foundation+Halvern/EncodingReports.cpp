// Encoders of collections with their failure lines.
#include "Basalt/Foundation+Halvern/EncodingReports.hpp"

#include "Basalt/Basalt/Log.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/PropertyList.hpp"

namespace basalt::detail {

namespace {

ns::Ref<ns::Data> reported(const char* failureFormat, const ns::Ref<ns::Object>& collection,
                           const ns::Ref<ns::Data>& data, const ns::Ref<ns::Error>& error) {
    if (data && !error) return data;
    hv_log_level(3, failureFormat, collection, data, error);
    return nullptr;
}

}  // namespace

ns::Ref<ns::Data> reportedJSONData(const ns::Ref<ns::Object>& collection) {
    ns::Ref<ns::Error> error;
    const auto data = ns::JSONSerialization::dataWithJSONObject(collection, 0, &error);
    return reported("Error: JSON write fails! input %@ data %@ err %@", collection, data, error);
}

ns::Ref<ns::Data> reportedXMLData(const ns::Ref<ns::Object>& collection) {
    ns::Ref<ns::Error> error;
    const auto data =
        ns::PropertyListSerialization::dataWithPropertyList(collection, ns::PropertyListFormat::XML, &error);
    return reported("Error: XML write fails! input %@ data %@ err %@", collection, data, error);
}

}  // namespace basalt::detail
