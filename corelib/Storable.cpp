#include "corelib/Storable.h"

#include "platform/runtime/Error.h"

namespace vix {

DBCConnector& hDBC(const ObjectRef& pObject) {
  if (!pObject) raise(err::kObjectNotSet);
  auto* dbc = dynamic_cast<DBCObject*>(pObject.get());
  if (!dbc) raise(err::kNoSuchMember);
  return dbc->DBC();
}

int_Data& hData(const ObjectRef& pObject) {
  if (!pObject) raise(err::kObjectNotSet);
  auto* data = dynamic_cast<tmp_Data*>(pObject.get());
  if (!data) raise(err::kNoSuchMember);
  return data->Data();
}

void hObjectContent(const ObjectRef& pObject, Text& pcClassIdentifier, Text& pcContent) {
  try {
    DBCConnector& dbc = hDBC(pObject);
    Text content = dbc.Data();
    Text server = dbc.SERVER();
    pcClassIdentifier = std::move(server);
    pcContent = std::move(content);
    return;
  } catch (const VixError&) {
    // Not an older-protocol object (or its connector failed): the data delegate answers.
  }
  int_Data& data = hData(pObject);
  Text content = data.PACKAGE();
  pcClassIdentifier = data.ACTIVEX();
  pcContent = std::move(content);
}

void hSetObjectContent(const ObjectRef& pObject, Text& prContent) {
  try {
    hDBC(pObject).Data(prContent);
    return;
  } catch (const VixError&) {
    // Not an older-protocol object: the data delegate takes the content.
  }
  hData(pObject).PACKAGE(prContent);
}

}  // namespace vix
