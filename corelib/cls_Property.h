// One property of a property list: a name (the data delegate's id) and one variant value,
// stored as one property line and packed as the two values name and value.
#pragma once

#include "corelib/int_Data.h"
#include "corelib/tmp_Data.h"

namespace vix {

// A property always writes its property line, also with DIRECTMODE set; DIRECTMODE only makes
// it read two value lines (name and value) instead, so a property does not read back in
// DIRECTMODE what it wrote.
class cls_Property : public tmp_Data, public DataEvents {
 public:
  cls_Property();
  Text className() const override { return u"cls_Property"; }
  int_Data& Data() override { return data_; }

  Variant value;
  bool DIRECTMODE = false;

  // The text of the id; setting it raises DataRenamed.
  Text NAME() const;
  void NAME(const Text& pNewValue);

 protected:
  void DATA_DataRead(tmp_FileIO& pFile) override;
  void DATA_DataStore(tmp_FileIO& pFile) override;
  void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) override;
  void DATA_DataPACK(Text& pcPackage) override;
  void DATA_DataUnpack(Text& prPackage) override;
  void DATA_DataSpawn(DataRef& pcNewInstance) override;

 private:
  int_Data data_{*this};
};
using PropertyRef = std::shared_ptr<cls_Property>;

}  // namespace vix
