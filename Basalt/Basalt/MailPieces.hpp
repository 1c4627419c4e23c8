// What the support mail and the problem-report mail share: the mailto link
// they are opened through, the preferences file as an attachment, and the
// note on crash reports.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// "mailto:" recipient "?subject=" subject "&body=" body, with the recipient,
// the subject and the body each percent-encoded as a query value: "&", "=",
// "?", "#" and "+" inside them are escaped along with everything a query
// may not hold, so no text of the mail can add a recipient or replace the
// body. An absent piece is written as "(null)".
ns::Ref<ns::String> mailtoLink(const ns::Ref<ns::String>& recipient, const ns::Ref<ns::String>& subject,
                               const ns::Ref<ns::String>& body);
// The whole preferences file (prefsURL of hv) as base64 text; absent when
// it cannot be read.
ns::Ref<ns::String> preferencesAttachment();
// " Problems: <count>" for the crash reports of the application, or the
// empty text when there are none.
ns::Ref<ns::String> problemsNote();
// Opens link as a URL through the workspace; absent, empty or unusable
// links open nothing.
void openLink(const ns::Ref<ns::String>& link);

}  // namespace basalt
