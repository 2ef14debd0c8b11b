// The older storable-object protocol: objects from outside the library may offer a connector
// named DBC; readers and writers of stored formats try it before the data delegate.
#pragma once

#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// What an object's DBC member answers. No class of this library implements it.
class DBCConnector {
 public:
  virtual ~DBCConnector() = default;
  // The class identifier by which an object of the same class is created.
  virtual Text SERVER() = 0;
  // The whole content as one text.
  virtual Text Data() = 0;
  virtual void Data(const Text& pNewData) = 0;
  // Writes the content as lines, or reads it back.
  virtual void STORE(tmp_FileIO& pFile) = 0;
  virtual void READ(tmp_FileIO& pFile) = 0;
  // Becomes a copy of the other object.
  virtual void COPY(const ObjectRef& pOther) = 0;
};

// An object that answers the older protocol.
class DBCObject {
 public:
  virtual ~DBCObject() = default;
  virtual DBCConnector& DBC() = 0;
};

}  // namespace vix
