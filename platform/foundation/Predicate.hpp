// Predicates: conditions written in the platform's predicate format and
// evaluated against objects, as in filtering a list by
// "name BEGINSWITH[c] %@ AND size > %i".
//
// The format: comparisons "==" (or "="), "!=" (or "<>"), "<", "<=" ("=<"),
// ">", ">=" ("=>"), BEGINSWITH, ENDSWITH, CONTAINS (in a text, or a member of
// a list or set), LIKE ("*" and "?" wildcards over the whole text), MATCHES
// (an ICU regular expression over the whole text), IN (a member of a list or
// set, or part of a text) and BETWEEN {low, high}; the options [c] (ignore
// case), [d] (ignore diacritics) and [cd] after the operator; ANY, SOME, ALL
// and NONE before a comparison over a collection; AND, OR, NOT (or &&, ||, !)
// and parentheses; key paths ("name", "owner.name", "SELF", "#IN" for a key
// named like a keyword); texts in double or single quotes with backslash
// escapes; numbers, TRUE, FALSE, YES, NO, NIL, NULL and lists "{1, 2}". The
// placeholders "%@" (an object; absent is nil), "%K" (a key path given as a
// string), "%d", "%i", "%u" with length modifiers ("%ld", "%lld"), "%f" and
// "%s" take the arguments in order. Keywords are case-insensitive.
//
// Comparing with nil: "== nil" holds for absent values and for the null
// object. Numbers compare numerically, texts by code units (or folded by the
// options), dates by time; an order between values that have none (a number
// and a text) is simply false.
#pragma once

#include <concepts>
#include <memory>
#include <span>

#include "platform/foundation/Format.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

namespace predicate {
struct Condition;
}

class Predicate final : public Object {
public:
    // Raises NSInvalidArgumentException with the reason "Unable to parse the
    // format string \"<format>\"" followed by what is wrong where, in
    // parentheses, when the format does not parse, nests deeper than 256
    // levels, or its placeholders do not match the arguments in number or kind.
    static Ref<Predicate> predicateWithFormat(const FormatText& format, std::span<const FormatArgument> arguments);

    template <class... Arguments>
    requires(std::constructible_from<FormatArgument, const Arguments&>&&...) static Ref<Predicate> predicateWithFormat(
        const FormatText& format, const Arguments&... arguments) {
        const FormatArgument packed[] = {FormatArgument(arguments)..., FormatArgument(nullptr)};
        return predicateWithFormat(format, std::span<const FormatArgument>(packed, sizeof...(Arguments)));
    }

    // Whether object satisfies the predicate. Raises NSUndefinedKeyException
    // when a key path meets an object without that key, and
    // NSInvalidArgumentException for a regular expression that does not
    // compile, ANY or ALL over a value that is not a collection, and BETWEEN
    // without two bounds. Safe to call from several threads at once.
    bool evaluateWithObject(const Ref<Object>& object) const;

    // The canonical format: "name BEGINSWITH[c] \"a\" AND size > 3". It
    // parses back to the same predicate as long as the keys are identifiers
    // and the constants are texts, finite numbers, dates, nil, or lists and
    // sets of those; other objects print their description.
    Ref<String> predicateFormat() const;

    std::string_view className() const override;
    Ref<String> description() const override;  // the predicate format
    // Predicates are equal when their trees are: parsed from the same format
    // with equal arguments, or from formats that differ only in spelling
    // ("=" and "==", keyword case, redundant parentheses).
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

    Predicate(Passkey<Predicate>, std::shared_ptr<const predicate::Condition> condition);

private:
    std::shared_ptr<const predicate::Condition> condition_;
};

}  // namespace ns
