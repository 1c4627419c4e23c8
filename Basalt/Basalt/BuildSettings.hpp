// The maker's settings, fixed when the library is built (the CMake cache
// variables PELLORAY_FEEDBACK_EMAIL, PELLORAY_PRODUCT_PAGE_BASE_URL and
// PELLORAY_STORE_AFFILIATE_TOKEN), and what the build itself was.
#pragma once

namespace basalt {

// Where support mails go when the bundle names no "FeedbackEmail", and
// where problem reports always go.
extern const char* const kDefaultFeedbackEmail;
// The base of the product pages, ending in "/".
extern const char* const kProductPageBaseURL;
// Eight characters, appended to links into the store application.
extern const char* const kStoreAffiliateToken;

// A debug build (CMake's Debug configuration).
extern const bool kIsDebugBuild;
// A build that keeps the C library's assertions (no NDEBUG).
extern const bool kKeepsAssertions;

}  // namespace basalt
