// Uses the library, the platform layer under it and the code-signing library
// through the installed headers and libraries; exits 0 when each answers as
// it does in the project's own tests.
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "platform/codesign/Digest.hpp"
#include "platform/foundation/String.hpp"

int main() {
    using ns::operator""_s;
    const auto text = basalt::makeString("%@ %d", u"badges"_s, 3);
    const auto digest = ns::utf8(basalt::SHA1(text));
    const std::array<std::uint8_t, 3> abc{'a', 'b', 'c'};
    const auto sha256 = ns::codesign::Hasher::digest(ns::codesign::HashType::Sha256, std::span(abc));
    std::printf("%s %s %zu\n", ns::utf8(text).c_str(), digest.c_str(), sha256.size());
    const bool answered = ns::utf8(text) == "badges 3" && basalt::contains(text, u"dg"_s) &&
                          digest == "03532da848f0cefb978612bfaeddb54992ef641e" && sha256.size() == 32 &&
                          sha256[0] == 0xba;
    return answered ? 0 : 1;
}
