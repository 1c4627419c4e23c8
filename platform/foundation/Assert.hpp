// Assertions for programming errors. They stay on in every build type, print
// the failed condition with the operation and the source group it belongs to,
// and end the process.
#pragma once

namespace ns {

[[noreturn]] void assertionFailure(const char* condition, const char* function, const char* sourceGroup);

}  // namespace ns

// NS_ASSERT(condition, function, sourceGroup): the operation and source group
// are texts, e.g. NS_ASSERT(level < 8, "hv_log_level", "Basalt/Basalt").
#define NS_ASSERT(condition, function, sourceGroup) \
    ((condition) ? static_cast<void>(0) : ::ns::assertionFailure(#condition, function, sourceGroup))

// The same with the condition's text given, for assertions whose message
// names the condition in the words of another language.
#define NS_ASSERT_TEXT(condition, conditionText, function, sourceGroup) \
    ((condition) ? static_cast<void>(0) : ::ns::assertionFailure(conditionText, function, sourceGroup))
