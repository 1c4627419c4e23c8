// The classes an extension process can make its principal object from, by
// the name its Info.plist gives in NSExtensionPrincipalClass, as the
// platform's runtime finds a class by its name: the process's registry of
// classes (ClassRegistry.hpp), which a class enters when its program starts,
// through a PrincipalClass object beside it.
#pragma once

#include <string_view>

#include "platform/foundation/ClassRegistry.hpp"
#include "platform/foundation/Object.hpp"

namespace fi {

class FinderSync;

// A new object of the class registered under name; absent when no class
// has that name or it is no Finder Sync class.
ns::Ref<FinderSync> makePrincipal(std::string_view name);

// Registers T, made by its default constructor, under name, when the
// program starts:
//     const fi::PrincipalClass<MyFinderSync> kRegistration("MyFinderSync");
template <class T>
using PrincipalClass = ns::RegisteredClass<T>;

}  // namespace fi
