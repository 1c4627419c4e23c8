// Values attached to an object under a key, as the platform's object runtime
// offers them: any object can carry any number of attachments, each held
// strongly until it is replaced, removed, or the object is destroyed.
//
// The key is compared by identity: the address of a key object or of a
// static variable. Each read and each write of one attachment is atomic, from
// any thread. An object that never had an attachment pays nothing on
// destruction beyond one flag test.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

// Attaches value to object under key, replacing an earlier attachment; an
// absent value removes it.
void setAssociatedObject(const Object& object, const void* key, Ref<Object> value);
// The value attached to object under key, or absent.
Ref<Object> associatedObject(const Object& object, const void* key);
// Removes every attachment of object.
void removeAssociatedObjects(const Object& object);

}  // namespace ns
