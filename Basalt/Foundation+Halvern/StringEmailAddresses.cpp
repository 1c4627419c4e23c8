// E-mail address tests by two fixed alphabets, built once.
#include "Basalt/Foundation+Halvern/StringEmailAddresses.hpp"

#include <algorithm>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

constexpr std::size_t kLongestAddress = 254;

const ns::CharacterSet& localPartAlphabet() {
    static const auto set = ns::CharacterSet::characterSetWithCharactersInString(
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-/=?^_`{|}~.");
    return *set;
}

const ns::CharacterSet& domainAlphabet() {
    static const auto set = ns::CharacterSet::characterSetWithCharactersInString(
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.");
    return *set;
}

// Unit by unit: a surrogate is in neither alphabet.
bool onlyFrom(std::u16string_view text, const ns::CharacterSet& alphabet) {
    return std::ranges::all_of(text, [&alphabet](char16_t unit) { return alphabet.characterIsMember(unit); });
}

bool isValidAddress(std::u16string_view text) {
    if (text.size() > kLongestAddress) return false;
    const auto at = text.find(u'@');
    if (at == std::u16string_view::npos || text.find(u'@', at + 1) != std::u16string_view::npos) return false;
    const auto local = text.substr(0, at), domain = text.substr(at + 1);
    return domain.find(u'.') != std::u16string_view::npos && onlyFrom(local, localPartAlphabet()) &&
           onlyFrom(domain, domainAlphabet());
}

}  // namespace

bool isValidEmail(const ns::Ref<ns::String>& text) { return text && isValidAddress(text->view()); }

bool isValidEmails(const ns::Ref<ns::String>& text) {
    if (!text) return false;
    const auto& lineEnds = *ns::CharacterSet::newlineCharacterSet();
    std::u16string_view rest = text->view();
    for (;;) {
        const auto end =
            std::ranges::find_if(rest, [&lineEnds](char16_t unit) { return lineEnds.characterIsMember(unit); });
        const auto length = static_cast<std::size_t>(end - rest.begin());
        if (!isValidAddress(rest.substr(0, length))) return false;
        if (end == rest.end()) return true;
        rest.remove_prefix(length + 1);
    }
}

}  // namespace basalt
