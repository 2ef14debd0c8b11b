// Test doubles of the storable-object protocol: an in-memory file, an owner of a data delegate
// that logs its events, an object of the older protocol, and one that answers both.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corelib/ClassFactory.h"
#include "corelib/DBCObject.h"
#include "corelib/int_Data.h"
#include "corelib/tmp_FileIO.h"
#include "platform/runtime/Error.h"

namespace vix::testing {

inline int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VixError& e) {
    return e.number();
  }
  return 0;
}

// Writes append records, reads take them from the front; the position counts both, so it
// moves on every write and every read.
class MemoryFile : public tmp_FileIO {
 public:
  std::deque<Variant> records;
  int32_t position = 0;

  bool ENDOFFILE() override { return records.empty(); }
  int32_t POSITION() override { return position; }
  void STOREDIRECT(Text& rDATA) override { hPut(Variant(rDATA)); }
  void STORELINE(const Text& rDATA) override { hPut(Variant(rDATA)); }
  void STOREPROPERTY(const Text& pName, const Variant& pValue, int32_t) override {
    hPut(Variant(pName));
    hPut(pValue);
  }
  void STORE(VarArray& rDATA) override {
    for (const auto& item : rDATA.items()) hPut(item);
  }
  void READLINE(Text& rDATA) override { rDATA = hTake().toText(); }
  Text READDIRECT(int32_t) override { return hTake().toText(); }
  void READ(VarArray& rDATA) override {
    for (auto& item : rDATA.items()) item = hTake();
  }
  Variant READFNC() override { return hTake(); }
  void READPROPERTY(Text& rName, Variant& rValue, bool) override {
    rName = hTake().toText();
    rValue = hTake();
  }

 private:
  void hPut(const Variant& v) {
    records.push_back(v);
    ++position;
  }
  Variant hTake() {
    if (records.empty()) raise(err::kInputPastEnd);
    Variant v = records.front();
    records.pop_front();
    ++position;
    return v;
  }
};

// A storable object whose answers are set per test; every event it receives is logged as
// "<name>:<event>" into a log shared between objects, so the order across objects shows.
class Recorder : public tmp_Data, public DataEvents {
 public:
  explicit Recorder(std::string pName = "r", std::shared_ptr<std::vector<std::string>> pLog = nullptr)
      : name(std::move(pName)), log(pLog ? pLog : std::make_shared<std::vector<std::string>>()) {}

  Text className() const override { return u"cls_Recorder"; }
  int_Data& Data() override { return data; }

  std::string name;
  std::shared_ptr<std::vector<std::string>> log;
  Text content;
  bool writesItself = false;  // DataStore writes the content as one line
  bool readsItself = false;   // DataRead reads one line as the content
  bool copiesItself = false;  // DataCopy copies the content and sets the done flag
  bool spawnsItself = false;  // DataSpawn answers with a new Recorder
  Text seenUnpack;            // the text DataUnpack was given last
  int_Data data{*this};

 protected:
  void DATA_DataRenamed() override { hLog("DataRenamed"); }
  void DATA_DataRead(tmp_FileIO& pFile) override {
    hLog("DataRead");
    if (readsItself) pFile.READLINE(content);
  }
  void DATA_DataStore(tmp_FileIO& pFile) override {
    hLog("DataStore");
    if (writesItself) pFile.STORELINE(content);
  }
  void DATA_DataCopy(const ObjectRef& pOther, bool& pcDone) override {
    hLog(pcDone ? "DataCopy(done on entry)" : "DataCopy");
    if (!copiesItself) return;
    content = dynamic_cast<Recorder&>(*pOther).content;
    pcDone = true;
  }
  void DATA_DataPACK(Text& pcPackage) override {
    hLog(pcPackage.empty() ? "DataPack" : "DataPack(not empty on entry)");
    pcPackage = content;
  }
  void DATA_DataUnpack(Text& prPackage) override {
    hLog("DataUnpack");
    seenUnpack = prPackage;
    content = prPackage;
  }
  void DATA_DataSpawn(DataRef& pcNewInstance) override {
    hLog(pcNewInstance ? "DataSpawn(not nothing on entry)" : "DataSpawn");
    if (spawnsItself) pcNewInstance = std::make_shared<Recorder>("spawned", log);
  }

 private:
  void hLog(const std::string& event) { log->push_back(name + ":" + event); }
};

// An object of the older protocol only. Its connector logs what it is asked; failData makes
// the content getter fail, as a broken connector would.
class DbcFake : public Object, public DBCObject, public DBCConnector {
 public:
  Text className() const override { return u"cls_DbcFake"; }
  DBCConnector& DBC() override { return *this; }

  Text SERVER() override {
    asked.push_back("SERVER");
    return server;
  }
  Text Data() override {
    asked.push_back("Data get");
    if (failData) raise(err::kNoSuchMember);
    return content;
  }
  void Data(const Text& pNewData) override {
    asked.push_back("Data set");
    if (failData) raise(err::kNoSuchMember);
    content = pNewData;
  }
  void STORE(tmp_FileIO& pFile) override { pFile.STORELINE(content); }
  void READ(tmp_FileIO& pFile) override { pFile.READLINE(content); }
  void COPY(const ObjectRef& pOther) override {
    asked.push_back("COPY");
    content = dynamic_cast<DbcFake&>(*pOther).content;
  }

  Text server = u"Outside.cls_DbcFake";
  Text content;
  bool failData = false;
  std::vector<std::string> asked;
};

// Answers both protocols, to show which one a user asks first.
class BothFake : public Recorder, public DBCObject {
 public:
  BothFake() : Recorder("both") {}
  Text className() const override { return u"cls_BothFake"; }
  DBCConnector& DBC() override { return connector; }
  DbcFake connector;
};

// Puts the doubles into the class factory under the program name "VixStarter".
inline void registerFakes() {
  auto& factory = ClassFactory::instance();
  factory.setProgramName(u"VixStarter");
  factory.add(u"cls_Recorder", [] { return ObjectRef(std::make_shared<Recorder>("created")); });
  factory.add(u"cls_DbcFake", [] { return ObjectRef(std::make_shared<DbcFake>()); });
  factory.add(u"cls_BothFake", [] { return ObjectRef(std::make_shared<BothFake>()); });
  factory.add(u"cls_NothingMaker", [] { return ObjectRef(); });
}

}  // namespace vix::testing
