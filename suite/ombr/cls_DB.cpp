/*
 * Binds cls_DB to the C functions of libvixombr.so. binding loads a folder's library once and
 * resolves its eight functions; create makes a Handle from them. DBOPEN, Entry, DBEntry and DBList
 * all call through that Handle, which they share, so the library's database is freed only when the
 * last of them goes. Each DBOPEN raises the generation. Entries and lists keep the generation they
 * were made under and answer empty text, no value or no group once the database is reopened, since
 * their positions may name other records.
 */
#include "suite/ombr/cls_DB.h"

#include <map>
#include <mutex>

#include "platform/runtime/Error.h"
#include "platform/winpath/SupportLibrary.h"
#include "platform/winpath/WinPath.h"
#include "suite/ombr/Ombr.h"

namespace vix {

namespace ombrface {

// Function pointers of one loaded library; a Binding is stored only once all eight have been
// resolved.
struct Binding {
  vixombr::CreateFn create;
  vixombr::FreeFn free;
  vixombr::OpenFn open;
  vixombr::ErrorFn error;
  vixombr::CountFn count;
  vixombr::FindFn find;
  vixombr::ValueFn value;
  vixombr::GroupCountFn groupCount;
};

// One open database; generation counts the opens, so records of an earlier one fall silent.
struct Handle {
  const Binding* binding;
  OmbrDB* db;
  uint64_t generation = 0;
  // The Binding pointer stays valid because it points into a static std::map, whose elements never
  // move on insertion.
  ~Handle() { binding->free(db); }
};

}  // namespace ombrface

namespace {

using ombrface::Binding;
using ombrface::Handle;

// The library of each folder is loaded once and stays loaded until the process ends, as the
// handles made from it may live as long.
const Binding& binding(const std::string& pFolder) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<SupportLibrary>> libraries;
  static std::map<std::string, Binding> bindings;
  std::lock_guard lock(mutex);
  if (const auto it = bindings.find(pFolder); it != bindings.end()) return it->second;
  // Kept apart from bindings: after a failed lookup the loaded library stays here, and the next
  // call retries the lookups on it instead of loading it again.
  auto& library = libraries[pFolder];
  if (!library) {
    library = std::make_unique<SupportLibrary>("libvixombr.so");
    if (!pFolder.empty()) library->setFolder(pFolder);
  }
  try {
    Binding b{library->get<vixombr::CreateFn>("Ombr_DB_Create"),
              library->get<vixombr::FreeFn>("Ombr_DB_Free"),
              library->get<vixombr::OpenFn>("Ombr_DB_Open"),
              library->get<vixombr::ErrorFn>("Ombr_DB_Error"),
              library->get<vixombr::CountFn>("Ombr_DB_Count"),
              library->get<vixombr::FindFn>("Ombr_DB_Find"),
              library->get<vixombr::ValueFn>("Ombr_DB_Value"),
              library->get<vixombr::GroupCountFn>("Ombr_DB_GroupCount")};
    return bindings.emplace(pFolder, b).first->second;
  } catch (const VixError& e) {
    // One missing function fails the whole binding; nothing is cached, so a later call tries
    // again.
    raise(err::kCannotCreate, "VIXOMBR.CLS_DB",
          "ActiveX component can't create object (" + e.description() + ")");
  }
}

bool current(const std::shared_ptr<Handle>& pHandle, uint64_t pGeneration) {
  return pHandle && pHandle->generation == pGeneration;
}

// A path for the library, or an empty text when the Windows path cannot name a native one.
std::string nativeOf(const Text& pPath) {
  try {
    // A failure gives the empty string, so the library is handed an empty path.
    return winpath::toNative(pPath);
  } catch (const VixError&) {
    return {};
  }
}

}  // namespace

DBList::DBList(std::shared_ptr<Handle> pHandle, uint64_t pGeneration, int32_t pIndex, Text pName,
               int32_t pCount)
    : handle_(std::move(pHandle)),
      generation_(pGeneration),
      index_(pIndex),
      name_(std::move(pName)),
      count_(pCount) {}

Text DBList::item(int32_t pIndex) const {
  // count_ was fixed when the list was made; outside 1 to count_, or after a reopen, the answer is
  // empty.
  if (pIndex < 1 || pIndex > count_ || !current(handle_, generation_)) return {};
  // Name PORTS with index 2 asks the library for the key PORTS.2.
  const std::string key = toUtf8(name_) + "." + std::to_string(pIndex);
  const char* value = handle_->binding->value(handle_->db, index_, key.c_str());
  return value ? fromUtf8(value) : Text();
}

DBEntry::DBEntry(std::shared_ptr<Handle> pHandle, uint64_t pGeneration, int32_t pIndex)
    : handle_(std::move(pHandle)), generation_(pGeneration), index_(pIndex) {}

const char* DBEntry::hValue(const Text& pKey) const {
  if (!current(handle_, generation_)) return nullptr;
  return handle_->binding->value(handle_->db, index_, toUtf8(pKey).c_str());
}

int32_t DBEntry::hGroupCount(const Text& pKey) const {
  if (!current(handle_, generation_)) return -1;
  return handle_->binding->groupCount(handle_->db, index_, toUtf8(pKey).c_str());
}

Variant DBEntry::ITEM(const Text& pKey) const {
  // A value is preferred over a group. A missing key and an empty value both give the empty text,
  // which EXISTS tells apart.
  if (const char* value = hValue(pKey)) return Variant(fromUtf8(value));
  const int32_t count = hGroupCount(pKey);
  // A record holding only NAME.2 has count 0, which still gives a list, one with no items.
  if (count >= 0) return Variant(std::make_shared<DBList>(handle_, generation_, index_, pKey, count));
  return Variant(Text());
}

bool DBEntry::EXISTS(const Text& pKey) const {
  return hValue(pKey) != nullptr || hGroupCount(pKey) >= 0;
}

std::shared_ptr<cls_DB> cls_DB::create(const std::string& pFolder) {
  const Binding& b = binding(pFolder);
  OmbrDB* db = b.create();
  if (!db) raise(err::kCannotCreate, "VIXOMBR.CLS_DB", "ActiveX component can't create object");
  return std::make_shared<cls_DB>(std::shared_ptr<Handle>(new Handle{&b, db}));
}

cls_DB::cls_DB(std::shared_ptr<Handle> pHandle) : handle_(std::move(pHandle)) {}

bool cls_DB::DBOPEN(const Text& pDatabaseFile, const Text& pHeaderFile, bool pRaiseErrors) {
  // Raised before opening, so earlier entries go silent whether or not the open succeeds.
  ++handle_->generation;
  const std::string data = nativeOf(pDatabaseFile);
  const std::string header = nativeOf(pHeaderFile);
  const bool ok = handle_->binding->open(handle_->db, data.c_str(), header.c_str()) == 1;
  if (!ok && pRaiseErrors) raiseLibrary("DB.OPEN", toUtf8(lastError()));
  return ok;
}

Text cls_DB::lastError() const {
  const char* error = handle_->binding->error(handle_->db);
  return error ? fromUtf8(error) : Text();
}

int32_t cls_DB::entrycount() const {
  return handle_->binding->count(handle_->db);
}

std::shared_ptr<DBEntry> cls_DB::Entry(const Text& pId) const {
  const int32_t index = handle_->binding->find(handle_->db, toUtf8(pId).c_str());
  if (index < 1) return nullptr;
  return std::make_shared<DBEntry>(handle_, handle_->generation, index);
}

std::shared_ptr<DBEntry> cls_DB::Entry(const Text& pMode, int32_t pIndex) const {
  // The mode is compared upper-cased, so "index" works too; any other mode gives nothing.
  if (upper(pMode) != u"INDEX" || pIndex < 1 || pIndex > entrycount()) return nullptr;
  return std::make_shared<DBEntry>(handle_, handle_->generation, pIndex);
}

bool cls_DB::ENTRYEXISTS(const Text& pId) const {
  return handle_->binding->find(handle_->db, toUtf8(pId).c_str()) > 0;
}

}  // namespace vix
