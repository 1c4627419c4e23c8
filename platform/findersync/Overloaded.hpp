// A visitor for std::visit made of one lambda per alternative.
#pragma once

namespace fi {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace fi
