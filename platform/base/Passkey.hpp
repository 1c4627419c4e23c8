// A key that only one class can make, for constructors that must stay
// reachable by std::make_shared yet be called only from that class's own
// factories:
//
//     class Date final : public Object {
//     public:
//         static Ref<Date> withTimeIntervalSince1970(double seconds);
//         Date(Passkey<Date>, double seconds);  // public, but only Date can call it
//     };
//
// make_shared<Date>(Passkey<Date>(), 1.0) compiles inside Date alone, since
// only Date can construct the key; the key itself is copied freely.
#pragma once

namespace ns {

template <class T>
class Passkey {
    friend T;
    // Declared, so that the key is no aggregate and "{}" elsewhere cannot
    // make one.
    Passkey() = default;
};

}  // namespace ns
