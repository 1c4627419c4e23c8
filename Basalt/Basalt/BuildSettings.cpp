// The build's settings, from the definitions the build gives this file.
#include "Basalt/Basalt/BuildSettings.hpp"

#if !defined(PELLORAY_FEEDBACK_EMAIL) || !defined(PELLORAY_PRODUCT_PAGE_BASE_URL) || \
    !defined(PELLORAY_STORE_AFFILIATE_TOKEN)
#error "the build must give the maker's settings (Basalt/CMakeLists.txt)"
#endif

namespace basalt {

const char* const kDefaultFeedbackEmail = PELLORAY_FEEDBACK_EMAIL;
const char* const kProductPageBaseURL = PELLORAY_PRODUCT_PAGE_BASE_URL;
const char* const kStoreAffiliateToken = PELLORAY_STORE_AFFILIATE_TOKEN;

#ifdef DEBUG
const bool kIsDebugBuild = true;
#else
const bool kIsDebugBuild = false;
#endif

#ifdef NDEBUG
const bool kKeepsAssertions = false;
#else
const bool kKeepsAssertions = true;
#endif

}  // namespace basalt
