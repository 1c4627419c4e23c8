// Downloads through the platform's URL loading.
#include "Basalt/Foundation+Halvern/Download.hpp"

#include "platform/foundation/Data.hpp"
#include "platform/foundation/URLLoading.hpp"

namespace basalt {

ns::Ref<ns::Data> download(const ns::Ref<ns::URL>& url) {
    return ns::contentsOfURL(url, ns::FileReading::RegularFileOnly);
}

}  // namespace basalt
