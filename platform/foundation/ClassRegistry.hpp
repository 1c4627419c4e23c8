// Classes found by name, as the platform's runtime finds a class from the
// name a property list or an interface resource gives (NSClassFromString)
// and makes an object of it. C++ has no such lookup, so a class enters the
// registry when its program starts, through a RegisteredClass object beside
// it; making an object by name calls the factory registered under it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

using ClassFactory = std::function<Ref<Object>()>;

// Registers factory under name; a later registration of the same name
// replaces it. From any thread.
void registerClass(std::string_view name, ClassFactory factory);
// A new object of the class registered under name; absent when no class
// has that name. From any thread.
Ref<Object> makeObjectOfClass(std::string_view name);

// Registers T, made by its default constructor, under name, when the
// program starts:
//     const ns::RegisteredClass<AppDelegate> kRegistration("AppDelegate");
template <class T>
class RegisteredClass {
public:
    explicit RegisteredClass(std::string_view name) {
        registerClass(name, [] { return std::make_shared<T>(); });
    }
};

}  // namespace ns
