// How the readers and writers of stored formats reach an object by name: the older protocol
// DBC first, the data delegate Data when that fails.
#pragma once

#include "corelib/DBCObject.h"
#include "corelib/int_Data.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The object's DBC connector, or its data delegate, looked up as a late-bound member: error 91
// for nothing, 438 for an object that has no such member.
DBCConnector& hDBC(const ObjectRef& pObject);
int_Data& hData(const ObjectRef& pObject);

// The class identifier and the content of an object that is not nothing. The older protocol
// is asked first, the content before the identifier, with its errors suspended; when any part
// of that fails, the data delegate is asked the same way and its errors reach the caller.
void hObjectContent(const ObjectRef& pObject, Text& pcClassIdentifier, Text& pcContent);

// Gives a newly created object its content: DBC.Data, or Data.PACKAGE when that fails.
void hSetObjectContent(const ObjectRef& pObject, Text& prContent);

}  // namespace vix
