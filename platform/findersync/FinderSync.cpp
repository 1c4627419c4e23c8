// Default behaviour of a file-browser extension: it ignores everything.
#include "platform/findersync/FinderSync.hpp"

namespace fi {

void FinderSync::beginObservingDirectoryAtURL(const ns::Ref<ns::URL>&) {}

void FinderSync::endObservingDirectoryAtURL(const ns::Ref<ns::URL>&) {}

void FinderSync::requestBadgeIdentifierForURL(const ns::Ref<ns::URL>&) {}

std::string_view FinderSync::className() const { return "FIFinderSync"; }

}  // namespace fi
