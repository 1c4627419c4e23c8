// Light tests of whether a text looks like an e-mail address: the length, one
// "@", a dot in the domain, and two alphabets. Nothing else is checked, so
// an empty local part, a domain that begins or ends with "." or "-", and
// consecutive dots all pass.
//
// An absent text answers false.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// At most 254 UTF-16 units; exactly one "@"; a "." after it; before it only
// ASCII letters, digits and !#$%&'*+-/=?^_`{|}~. ; after it only ASCII
// letters, digits, "-" and ".".
bool isValidEmail(const ns::Ref<ns::String>& text);
// Every piece of the text between line-end characters is a valid address.
// Each line-end character separates, so a carriage return and line feed
// leave an empty, invalid piece between them; the empty text is one empty
// piece, so false.
bool isValidEmails(const ns::Ref<ns::String>& text);

}  // namespace basalt
