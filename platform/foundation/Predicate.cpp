// The predicate object: parsing on creation, evaluation and printing.
#include "platform/foundation/Predicate.hpp"

#include "platform/foundation/PredicateTree.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Predicate::Predicate(Passkey<Predicate>, std::shared_ptr<const predicate::Condition> condition)
    : condition_(std::move(condition)) {}

Ref<Predicate> Predicate::predicateWithFormat(const FormatText& format, std::span<const FormatArgument> arguments) {
    return std::make_shared<Predicate>(Passkey<Predicate>(), std::make_shared<const predicate::Condition>(
                                                                 predicate::parse(format.units(), arguments)));
}

bool Predicate::evaluateWithObject(const Ref<Object>& object) const { return predicate::evaluate(*condition_, object); }

Ref<String> Predicate::predicateFormat() const { return String::withUnits(predicate::format(*condition_)); }

std::string_view Predicate::className() const { return "NSPredicate"; }

Ref<String> Predicate::description() const { return predicateFormat(); }

bool Predicate::isEqual(const Object& other) const {
    const auto* predicate = dynamic_cast<const Predicate*>(&other);
    return predicate && predicate::sameCondition(*condition_, *predicate->condition_);
}

std::size_t Predicate::hash() const { return predicate::hashCondition(*condition_); }

}  // namespace ns
