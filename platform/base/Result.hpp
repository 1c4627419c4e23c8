// A value, or the reason there is none: how the code below the
// platform-shaped façades reports failure. The façades keep the platform's
// own forms (absent results, error out-parameters, platform exceptions);
// everything under them returns a Result, so a failure always carries words
// that a message can show, and the compiler warns where one is ignored.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace ns {

// Why an operation gave no value, in words fit for a message.
struct Failure {
    std::string reason;
};

inline Failure fail(std::string reason) { return Failure{std::move(reason)}; }

namespace detail {

[[noreturn]] inline void resultMisused(const char* what) {
    std::fprintf(stderr, "Assertion failed: (%s), function Result, file platform/base.\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(Failure failure)
        : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // The value; asking a failure for it is a programming error.
    T& value() & { return checkedValue(); }
    const T& value() const& { return const_cast<Result*>(this)->checkedValue(); }
    T&& value() && { return std::move(checkedValue()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    T valueOr(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::get<0>(std::move(state_)) : std::move(fallback); }

    // Why there is no value; asking a success for it is a programming error.
    const std::string& reason() const {
        if (ok()) detail::resultMisused("!ok()");
        return std::get<1>(state_).reason;
    }
    // The failure itself, to hand on from a function of another result type.
    Failure failure() const { return Failure{reason()}; }

private:
    T& checkedValue() {
        if (!ok()) detail::resultMisused("ok()");
        return std::get<0>(state_);
    }

    std::variant<T, Failure> state_;
};

// Success without a value, or the reason for failing.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}  // NOLINT(google-explicit-constructor)

    static Result success() { return {}; }

    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }

    const std::string& reason() const {
        if (ok()) detail::resultMisused("!ok()");
        return failure_.reason;
    }
    Failure failure() const { return Failure{reason()}; }

private:
    Failure failure_;
    bool failed_ = false;
};

}  // namespace ns
