/*
 * Implements a single property whose name is stored as the data delegate's id. The DATA_* handlers
 * move the name and the value as one property line when storing, as a property line or a two-value
 * record when reading (depending on DIRECTMODE), and as a packed pair.
 */
#include "corelib/cls_Property.h"

#include "corelib/ClassFactory.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringPack.h"
#include "corelib/cls_VAR.h"
#include "platform/runtime/Error.h"

namespace vix {

cls_Property::cls_Property() {
  data_.ACTIVEX(ClassFactory::instance().classIdentifier(u"cls_Property"));
}

Text cls_Property::NAME() const {
  return data_.id().toText();
}

void cls_Property::NAME(const Text& pNewValue) {
  data_.id(Variant(pNewValue));
}

void cls_Property::DATA_DataStore(tmp_FileIO& pFile) {
  // The name and value are written as one property line whatever DIRECTMODE says.
  pFile.STOREPROPERTY(NAME(), value, 4);
}

void cls_Property::DATA_DataRead(tmp_FileIO& pFile) {
  Text name;
  if (!DIRECTMODE) {
    pFile.READPROPERTY(name, value, true);
  } else {
    VarArray pair = VarArray::vector(0, 1);
    // In DIRECTMODE the name and value arrive as a two-element array instead of a property line.
    pFile.READ(pair);
    name = pair.at(0).toText();
    value = pair.at(1);
  }
  // The name is applied only after the read has returned.
  NAME(name);
}

void cls_Property::DATA_DataPACK(Text& pcPackage) {
  VarArray pair = VarArray::vector(0, 1);
  pair.at(0) = Variant(NAME());
  pair.at(1) = value;
  pcPackage = STRING().PACK().PACK(pair);
}

void cls_Property::DATA_DataUnpack(Text& prPackage) {
  VarArray pair = VarArray::vector(0, 1);
  STRING().PACK().UNPACK(prPackage, pair);
  const Text name = pair.at(0).toText();
  value = pair.at(1);
  NAME(name);
}

void cls_Property::DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) {
  (void)pcDone;  // the package is transferred as well
  auto* source = dynamic_cast<cls_Property*>(pOther.get());
  if (!source) raise(pOther ? err::kTypeMismatch : err::kObjectNotSet);
  // The name is set before the value is copied, so a value that cannot be copied leaves the new
  // name alongside the old value.
  NAME(source->NAME());
  VAR().COPY(source->value, value);
}

void cls_Property::DATA_DataSpawn(DataRef& pcNewInstance) {
  pcNewInstance = std::make_shared<cls_Property>();
}

}  // namespace vix
