// Cutting text into pieces at a separator or at the characters of a set.
#include "Basalt/Foundation+Halvern/StringPieces.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/CharacterSet.hpp"

namespace basalt {

namespace {

ns::Ref<ns::Array> makeList(ns::Array::Storage pieces) { return ns::Array::withObjects(std::move(pieces)); }

ns::Ref<ns::Array> splitAtCharacters(std::u16string_view text, const ns::CharacterSet& separators) {
    ns::Array::Storage pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [codePoint, width] = scanning::codePointAt(text, at);
        if (separators.characterIsMember(codePoint)) {
            pieces.push_back(ns::String::withUnits(text.substr(start, at - start)));
            start = at + width;
        }
        at += width;
    }
    pieces.push_back(ns::String::withUnits(text.substr(start)));
    return makeList(std::move(pieces));
}

}  // namespace

ns::Ref<ns::Array> split(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& separator) {
    if (!text) return nullptr;
    const std::u16string_view units = text->view();
    const std::u16string_view cut = scanning::unitsOf(separator);
    ns::Array::Storage pieces;
    std::size_t start = 0;
    if (!cut.empty()) {
        for (std::size_t at = scanning::find(units, cut, 0); at != scanning::kNotFound;
             at = scanning::find(units, cut, start)) {
            pieces.push_back(ns::String::withUnits(units.substr(start, at - start)));
            start = at + cut.size();
        }
    }
    pieces.push_back(start == 0 ? scanning::unchangeable(text) : ns::String::withUnits(units.substr(start)));
    return makeList(std::move(pieces));
}

ns::Ref<ns::Array> words(const ns::Ref<ns::String>& text) {
    return text ? splitAtCharacters(text->view(), *ns::CharacterSet::whitespaceCharacterSet()) : nullptr;
}

ns::Ref<ns::Array> lines(const ns::Ref<ns::String>& text) {
    return text ? splitAtCharacters(text->view(), *ns::CharacterSet::newlineCharacterSet()) : nullptr;
}

}  // namespace basalt
