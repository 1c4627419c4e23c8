// Error objects: the localized text and the one-line description that "%@"
// prints.
#include <gtest/gtest.h>

#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

TEST(Error, DescriptionsAndLocalizedTexts) {
    struct Case {
        Ref<Error> error;
        const char* localized;
        const char* description;
    };
    const Case cases[] = {
        {Error::errorWithDescription(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                     u"Unexpected text at line 1"_s),
         "The data couldn\u2019t be read because it isn\u2019t in the correct format.",
         "Error Domain=NSCocoaErrorDomain Code=3840 \"The data couldn\u2019t be read because it isn\u2019t in the "
         "correct "
         "format.\" UserInfo={NSDebugDescription=Unexpected text at line 1}"},
        {Error::errorWithDomain(NSPOSIXErrorDomain, 2, nullptr),
         "The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error 2.)",
         "Error Domain=NSPOSIXErrorDomain Code=2 \"The operation couldn\u2019t be completed. (NSPOSIXErrorDomain error "
         "2.)\""},
        {Error::errorWithDomain(u"com.example", -7,
                                Dictionary::withEntries({{u"NSLocalizedDescription"_s, u"It broke."_s},
                                                         {u"Attempt"_s, Number::numberWithInteger(3)}})),
         "It broke.",
         "Error Domain=com.example Code=-7 \"It broke.\" UserInfo={Attempt=3, NSLocalizedDescription=It broke.}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(c.error->localizedDescription()), c.localized);
        EXPECT_EQ(utf8(c.error->description()), c.description);
    }
}

TEST(Error, AbsentUserInfoIsEmpty) {
    const auto error = Error::errorWithDomain(NSCocoaErrorDomain, 1, nullptr);
    ASSERT_TRUE(error->userInfo());
    EXPECT_EQ(error->userInfo()->count(), 0u);
    EXPECT_EQ(utf8(error->domain()), "NSCocoaErrorDomain");
    EXPECT_EQ(error->code(), 1);
}
