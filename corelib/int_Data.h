// The data delegate every storable object owns: it turns the generic requests (store, read,
// copy, pack, unpack, spawn) into events that its one owner answers.
#pragma once

#include <memory>

#include "corelib/tmp_Data.h"
#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// The owner's side: one handler per event, named after the delegate variable and the event.
// A handler the owner does not override leaves the event unanswered and its in-out
// arguments as they came.
class DataEvents {
 public:
  virtual ~DataEvents() = default;

 protected:
  friend class int_Data;
  // 1: the id changed.
  virtual void DATA_DataRenamed() {}
  // 2: read the content from the file.
  virtual void DATA_DataRead(tmp_FileIO& pFile) { (void)pFile; }
  // 3: write the content to the file.
  virtual void DATA_DataStore(tmp_FileIO& pFile) { (void)pFile; }
  // 4: copy the source's content; pcDone true spares the delegate its copy through the package.
  virtual void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) {
    (void)pOther;
    (void)pcDone;
  }
  // 5: put the whole content into the text (empty on entry).
  virtual void DATA_DataPACK(Text& pcPackage) { (void)pcPackage; }
  // 6: replace the content with the one in the text.
  virtual void DATA_DataUnpack(Text& prPackage) { (void)prPackage; }
  // 7: a new, empty object of the owner's class (nothing on entry).
  virtual void DATA_DataSpawn(DataRef& pcNewInstance) { (void)pcNewInstance; }
};

// Packing, storing and copying reach the objects inside the owner through their own
// delegates; objects nested more than 64 deep, as in a container that holds itself, fail
// there with error 28 (out of stack space) and leave the objects as they were (a file being
// stored into keeps what was written before).
class int_Data {
 public:
  // The owner creates its delegate in its constructor and never replaces it; every event goes
  // to that owner, synchronously.
  explicit int_Data(DataEvents& pOwner) : owner_(pOwner) {}
  int_Data(const int_Data&) = delete;
  int_Data& operator=(const int_Data&) = delete;

  // The identifier, kept and handed out as deep copies (a caller's array stays its own).
  Variant id() const;
  // Raises DataRenamed after storing.
  void id(const Variant& pNewID);

  // The class identifier; "DBC.ACTIVEX" error while it is empty.
  Text ACTIVEX() const;
  void ACTIVEX(const Text& pNewActiveX) { activeX_ = pNewActiveX; }

  // The owner's content as one text (DataPack), and a new content for it (DataUnpack).
  Text PACKAGE();
  void PACKAGE(Text& rNewData);
  void PACKAGE(Text&& rNewData) { PACKAGE(rNewData); }
  Text DEFAULT() { return PACKAGE(); }
  void DEFAULT(Text& rNewData) { PACKAGE(rNewData); }
  void DEFAULT(Text&& rNewData) { PACKAGE(rNewData); }

  // The owner reads or writes itself; when it leaves the file's position where it was, the
  // delegate reads or writes the package as one value instead.
  void READ(tmp_FileIO& pFile);
  void STORE(tmp_FileIO& pFile);

  // The owner copies the other object (DataCopy); unless it says it is done, the other
  // object's package becomes this one's. The id is the owner's business.
  void COPY(const ObjectRef& pOther);
  // As COPY, but this delegate keeps its id (set back, so DataRenamed is raised).
  void COPYCONTENT(const ObjectRef& pOther);

  // A new, empty object of the owner's class: the owner's answer to DataSpawn, else one
  // created by the class identifier.
  DataRef SPAWN();

 private:
  DataEvents& owner_;
  Variant id_;
  Text activeX_;
};

}  // namespace vix
