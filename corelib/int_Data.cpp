#include "corelib/int_Data.h"

#include "corelib/ClassFactory.h"
#include "corelib/cls_VAR.h"
#include "platform/runtime/Error.h"

namespace vix {

namespace {

// Objects inside objects are packed, stored and copied by recursion through their delegates,
// so a container that holds itself, directly or through other objects, would recurse until the
// stack runs out. The runtime reported that as error 28; the same error, at the nesting limit
// the pack string and value lines keep for arrays, stops it while the stack is still there.
constexpr int kMaxNesting = 64;
constexpr int kOutOfStackSpace = 28;
thread_local int nesting = 0;

class Nesting {
 public:
  Nesting() {
    if (nesting >= kMaxNesting) raise(kOutOfStackSpace);
    ++nesting;
  }
  ~Nesting() { --nesting; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

}  // namespace

tmp_Data& asStorable(const ObjectRef& pObject) {
  if (!pObject) raise(err::kObjectNotSet);
  auto* data = dynamic_cast<tmp_Data*>(pObject.get());
  if (!data) raise(err::kTypeMismatch);
  return *data;
}

Variant int_Data::id() const {
  Variant copy;
  VAR().COPY(id_, copy);
  return copy;
}

void int_Data::id(const Variant& pNewID) {
  // Copied aside first, so a failing copy leaves the old id in place.
  Variant copy;
  VAR().COPY(pNewID, copy);
  id_ = std::move(copy);
  owner_.DATA_DataRenamed();
}

Text int_Data::ACTIVEX() const {
  if (activeX_.empty()) raiseLibrary("DBC.ACTIVEX", "ACTIVEX not defined by connected class");
  return activeX_;
}

Text int_Data::PACKAGE() {
  const Nesting nested;
  Text package;
  owner_.DATA_DataPACK(package);
  return package;
}

void int_Data::PACKAGE(Text& rNewData) {
  owner_.DATA_DataUnpack(rNewData);
}

void int_Data::STORE(tmp_FileIO& pFile) {
  const Nesting nested;
  const int32_t before = pFile.POSITION();
  owner_.DATA_DataStore(pFile);
  if (pFile.POSITION() != before) return;
  VarArray values = VarArray::vector(0, 0);
  values.at(0) = Variant(PACKAGE());
  pFile.STORE(values);
}

void int_Data::READ(tmp_FileIO& pFile) {
  const int32_t before = pFile.POSITION();
  owner_.DATA_DataRead(pFile);
  if (pFile.POSITION() != before) return;
  Text package = pFile.READFNC().toText();
  PACKAGE(package);
}

void int_Data::COPY(const ObjectRef& pOther) {
  const Nesting nested;
  bool done = false;
  owner_.DATA_DataCopy(pOther, done);
  if (done) return;
  Text package = asStorable(pOther).Data().PACKAGE();
  PACKAGE(package);
}

void int_Data::COPYCONTENT(const ObjectRef& pOther) {
  const Variant kept = id();
  COPY(pOther);
  id(kept);
}

DataRef int_Data::SPAWN() {
  DataRef instance;
  owner_.DATA_DataSpawn(instance);
  if (!instance) {
    ObjectRef created = ClassFactory::instance().create(ACTIVEX());
    if (created) {
      instance = std::dynamic_pointer_cast<tmp_Data>(created);
      if (!instance) raise(err::kTypeMismatch);
    }
  }
  if (!instance) {
    raiseLibrary("DATA.SPAWN",
                 "Can't spawn a new instance! Add SPAWN-Event to data class or set ACTIVEX to class!");
  }
  return instance;
}

}  // namespace vix
