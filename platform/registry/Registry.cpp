/*
 * Implements the Registry class declared in Registry.h on top of two lazily opened Database
 * connections: index 0 holds the user hive and index 1 the machine hive. Each public call takes
 * mutex_, runs checkProcess() so a forked child drops its parent's connections, then runs
 * resolve(). resolve() turns a predefined hive or a handle from handles_ into a store index and a
 * key row id, and that store's Database does the work. A handle records only that index and row
 * id, never a path. The free functions at the end convert between Text and the stored bytes of the
 * value types, and turn result codes into English.
 */
#include "platform/registry/Registry.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/User.h"
#include "platform/registry/Database.h"

namespace vix::registry {

namespace {

// These two values index databases_ and fill Handle::scope.
constexpr int kUser = 0;
constexpr int kMachine = 1;

// Splits a sub-key path; one trailing backslash is ignored, any other empty part is refused.
int32_t splitPath(TextView path, std::vector<Text>* parts) {
  parts->clear();
  if (path.empty()) return kSuccess;
  if (path.back() == u'\\') path.remove_suffix(1);
  size_t start = 0;
  while (true) {
    const size_t end = path.find(u'\\', start);
    const TextView part = path.substr(start, end == TextView::npos ? TextView::npos : end - start);
    if (part.empty()) return kBadPathname;
    if (part.size() > kMaxKeyNameLength || part.find(u'\0') != TextView::npos) return kInvalidParameter;
    parts->emplace_back(part);
    if (end == TextView::npos) return kSuccess;
    start = end + 1;
  }
}

bool isPredefined(HKEY key) {
  return key == kClassesRoot || key == kCurrentUser || key == kLocalMachine;
}

// Never destroyed at exit: the system closes the store files and drops their locks then (no
// transaction outlives a call), and freeing what the connections kept of their reads would
// only make every program's end slower.
std::unique_ptr<Registry>& processRegistry() {
  static auto* registry = new std::unique_ptr<Registry>();
  return *registry;
}

// Counts the forks this process went through, raised in the child of each.
std::atomic<uint64_t>& forks() {
  // The lambda runs once, on the first call. The Registry constructor makes that call, so the
  // child handler is registered before this registry can see any fork.
  static std::atomic<uint64_t>* count = [] {
    auto* c = new std::atomic<uint64_t>(0);
    ::pthread_atfork(nullptr, nullptr, [] { forks().fetch_add(1); });
    return c;
  }();
  return *count;
}

std::mutex& processMutex() {
  static std::mutex mutex;
  return mutex;
}

// Connections a forked child inherited: kept reachable, never closed, never used again.
std::vector<std::unique_ptr<Database>>& abandonedDatabases() {
  static auto* list = new std::vector<std::unique_ptr<Database>>();
  return *list;
}

}  // namespace

// The user hive's root row is the default. resolve() overwrites both fields for every hive it
// accepts.
struct Registry::Resolved {
  int scope = kUser;
  int64_t id = Database::kRootId;
};

StoreOptions StoreOptions::fromEnvironment() {
  StoreOptions options;
  const char* dir = std::getenv("VIX_REGISTRY_DIR");
  if (dir && *dir) {
    std::string base(dir);
    // Adds the separator so that "/x" and "/x/" both give "/x/user.db".
    if (base.back() != '/') base += '/';
    options.userFile = base + "user.db";
    options.machineFile = base + "machine.db";
    options.createMachineFolder = true;
    return options;
  }
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    config = std::string(home) + "/.config";
  } else if (const std::string own = os::passwordHome(); !own.empty()) {
    config = own + "/.config";
  } else {
    options.userRefusal =
        "No folder for the user's registry store: neither XDG_CONFIG_HOME nor HOME is an "
        "absolute path, and the password database gives no home folder for uid " +
        std::to_string(os::userId());
  }
  if (!config.empty()) options.userFile = config + "/vix/registry/user.db";
  options.machineFile = "/var/lib/vix/registry/machine.db";
  options.createMachineFolder = ::geteuid() == 0;
  return options;
}

Registry::Registry(StoreOptions options) : options_(std::move(options)), pid_(::getpid()) {
  // This is the baseline that checkProcess() compares against. A fork counted before construction
  // does not matter, because pid_ is taken now.
  forks_ = forks().load();
}

Registry::~Registry() = default;

Registry& Registry::instance() {
  std::lock_guard lock(processMutex());
  auto& registry = processRegistry();
  if (!registry) registry = std::make_unique<Registry>(StoreOptions::fromEnvironment());
  return *registry;
}

void Registry::resetInstance() {
  std::lock_guard lock(processMutex());
  processRegistry().reset();
}

void Registry::checkProcess() {
  // getpid() is a system call; a fork is known from the child's handler at no cost.
  if (forks().load(std::memory_order_relaxed) == forks_) return;
  forks_ = forks().load(std::memory_order_relaxed);
  const long pid = ::getpid();
  // A changed count alone does not prove this is a child. Comparing process ids decides.
  if (pid == pid_) return;
  // Each connection is moved into the abandoned list, which leaves its slot null, so database()
  // opens a fresh connection for the child. handles_ is kept because its row ids stay valid
  // against the new connections.
  for (auto& db : databases_) {
    if (!db) continue;
    db->abandon();
    abandonedDatabases().push_back(std::move(db));
  }
  pid_ = pid;
}

Database* Registry::database(int scope) {
  auto& db = databases_[scope];
  if (!db) {
    if (scope == kUser) {
      // The user store gets file mode 0600 and folder mode 0700, so only its owner can read it.
      db = std::make_unique<Database>(options_.userFile, false, options_.busyTimeoutMs, options_.durable,
                                      options_.inMemory, 0600, 0700);
    } else {
      // For the machine store the folder mode is 0 unless createMachineFolder allows the folder to
      // be made.
      db = std::make_unique<Database>(options_.machineFile, options_.machineReadOnly, options_.busyTimeoutMs,
                                      options_.durable, options_.inMemory, 0644,
                                      options_.createMachineFolder ? 0755 : 0);
    }
  }
  return db.get();
}

int32_t Registry::resolve(HKEY key, bool create, Resolved* out) {
  // Every HKCU call is refused when there is no user store. The reason is printed on standard
  // error only the first time, because refusalSaid_ remembers it.
  if (key == kCurrentUser && !options_.userRefusal.empty()) {
    if (!refusalSaid_) std::fprintf(stderr, "%s\n", options_.userRefusal.c_str());
    refusalSaid_ = true;
    return kAccessDenied;
  }
  if (key == kCurrentUser || key == kLocalMachine) {
    out->scope = key == kCurrentUser ? kUser : kMachine;
    out->id = Database::kRootId;
    return kSuccess;
  }
  if (key == kClassesRoot) {
    out->scope = kMachine;
    // HKCR walks Software\Classes in the machine store. A read walk does not create those keys
    // when they are missing, but a write walk (create true) does.
    return database(kMachine)->walk(Database::kRootId, {u"Software", u"Classes"}, create, &out->id);
  }
  const auto it = handles_.find(key);
  if (it == handles_.end()) return kInvalidHandle;
  out->scope = it->second.scope;
  out->id = it->second.id;
  return kSuccess;
}

int32_t Registry::openOrCreate(HKEY key, TextView subKey, bool create, HKEY* result) {
  if (!result) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  checkProcess();
  std::vector<Text> parts;
  // The path is split before the key is resolved, so a malformed path fails without touching a
  // store.
  if (int32_t rc = splitPath(subKey, &parts)) return rc;
  Resolved r;
  if (int32_t rc = resolve(key, create, &r)) return rc;
  int64_t id = 0;
  if (int32_t rc = database(r.scope)->walk(r.id, parts, create, &id)) return rc;
  do {
    // Handles advance by 4 from 0x100, so the first one handed out is 0x104. Past 0x7FFFFF00 they
    // wrap back to 0x100, skipping any number still open. They therefore stay below 0x80000000 and
    // never equal a predefined hive.
    nextHandle_ = nextHandle_ >= 0x7FFFFF00u ? 0x100 : nextHandle_ + 4;
  } while (handles_.count(nextHandle_));
  handles_[nextHandle_] = Handle{r.scope, id};
  *result = nextHandle_;
  return kSuccess;
}

std::string Registry::denial(HKEY key) {
  std::lock_guard lock(mutex_);
  // HKLM and HKCR both count as the machine store, since HKCR lives inside it. An unknown handle
  // gives an empty text.
  int scope = kMachine;
  if (key == kCurrentUser) {
    scope = kUser;
  } else if (key != kLocalMachine && key != kClassesRoot) {
    const auto it = handles_.find(key);
    if (it == handles_.end()) return {};
    scope = it->second.scope;
  }
  if (scope == kUser && !options_.userRefusal.empty()) return options_.userRefusal;
  return database(scope)->denial();
}

int32_t Registry::createKey(HKEY key, TextView subKey, HKEY* result) {
  return openOrCreate(key, subKey, true, result);
}

int32_t Registry::openKey(HKEY key, TextView subKey, HKEY* result) {
  return openOrCreate(key, subKey, false, result);
}

int32_t Registry::closeKey(HKEY key) {
  std::lock_guard lock(mutex_);
  // Predefined hives have no entry in handles_, so closing one always succeeds.
  if (isPredefined(key)) return kSuccess;
  return handles_.erase(key) ? kSuccess : kInvalidHandle;
}

int32_t Registry::queryValue(HKEY key, TextView name, uint32_t* type, std::string* data) {
  std::lock_guard lock(mutex_);
  checkProcess();
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc;
  return database(r.scope)->getValue(r.id, name, type, data);
}

int32_t Registry::queryValue(HKEY key, TextView name, uint32_t* type, uint8_t* data, uint32_t* size) {
  // Example: *size of 4 with 10 stored bytes sets *size to 10 and answers kMoreData. With a null
  // data pointer, the 10 is returned with kSuccess. With a null size, only the type is reported.
  if (data && !size) return kInvalidParameter;
  std::string bytes;
  uint32_t stored = 0;
  if (int32_t rc = queryValue(key, name, &stored, &bytes)) return rc;
  if (type) *type = stored;
  if (!size) return kSuccess;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (data && *size < needed) {
    *size = needed;
    return kMoreData;
  }
  if (data && needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return kSuccess;
}

int32_t Registry::setValue(HKEY key, TextView name, uint32_t type, std::string_view data) {
  // The value name's length is checked before taking the lock. resolve() is called with create
  // true, so a write under HKCR may create Software\Classes.
  if (name.size() > kMaxValueNameLength) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  checkProcess();
  Resolved r;
  if (int32_t rc = resolve(key, true, &r)) return rc;
  return database(r.scope)->setValue(r.id, name, type, data);
}

int32_t Registry::deleteValue(HKEY key, TextView name) {
  std::lock_guard lock(mutex_);
  checkProcess();
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc;
  return database(r.scope)->deleteValue(r.id, name);
}

int32_t Registry::enumKey(HKEY key, uint32_t index, Text* name) {
  if (!name) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  checkProcess();
  Resolved r;
  // A missing Software\Classes makes HKCR's read walk answer kFileNotFound. Enumeration reports
  // that as an empty key instead.
  if (int32_t rc = resolve(key, false, &r)) return rc == kFileNotFound ? kNoMoreItems : rc;
  return database(r.scope)->enumKey(r.id, index, name);
}

int32_t Registry::enumValue(HKEY key, uint32_t index, Text* name, uint32_t* type, std::string* data) {
  if (!name) return kInvalidParameter;
  std::lock_guard lock(mutex_);
  checkProcess();
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc == kFileNotFound ? kNoMoreItems : rc;
  ValueEntry entry;
  if (int32_t rc = database(r.scope)->enumValue(r.id, index, &entry)) return rc;
  *name = std::move(entry.name);
  if (type) *type = entry.type;
  if (data) *data = std::move(entry.data);
  return kSuccess;
}

int32_t Registry::listKeys(HKEY key, std::vector<Text>* names) {
  std::lock_guard lock(mutex_);
  checkProcess();
  // The vector is cleared first, so it is empty after any failure.
  names->clear();
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc;
  return database(r.scope)->listKeys(r.id, names);
}

int32_t Registry::listValues(HKEY key, std::vector<ValueEntry>* values) {
  std::lock_guard lock(mutex_);
  checkProcess();
  values->clear();
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc;
  return database(r.scope)->listValues(r.id, values);
}

std::string Registry::message(int32_t code) {
  std::lock_guard lock(mutex_);
  int scope = -1;
  // Picks the store whose last failure has this code. When both do, the one with the higher serial
  // wins as the more recent. If neither does, the generic text is used.
  for (int s : {kUser, kMachine}) {
    const Database* db = databases_[s].get();
    if (!db || db->lastFailure().result != code) continue;
    if (scope < 0 || db->lastFailure().serial > databases_[scope]->lastFailure().serial) scope = s;
  }
  if (scope < 0) return resultMessage(code);
  const Database& db = *databases_[scope];
  const std::string& file = db.path();
  switch (code) {
    case kUnfinishedWrite:
      return "A write to the registry store " + file +
             " was cut off before it was complete, and this process may not finish it, so the store cannot "
             "be read until a program that may write it opens it again. " +
             (scope == kMachine
                  ? std::string("To finish it now, run \"sudo vixreg query HKLM\".")
                  : std::string("To finish it now, run \"vixreg query HKCU\" as the store's owner."));
    case kDiskFull:
      return "There is not enough space on the disk for the registry store " + file + ": " +
             db.lastFailure().reason + ".";
    case kRegistryIoFailed:
      return "The registry store " + file + " could not be read or written: " + db.lastFailure().reason + ".";
    default:
      return resultMessage(code);
  }
}

int32_t Registry::deleteImpl(HKEY key, TextView subKey, bool tree) {
  std::lock_guard lock(mutex_);
  checkProcess();
  std::vector<Text> parts;
  if (int32_t rc = splitPath(subKey, &parts)) return rc;
  Resolved r;
  if (int32_t rc = resolve(key, false, &r)) return rc;
  Database* db = database(r.scope);
  int64_t id = 0;
  if (int32_t rc = db->walk(r.id, parts, false, &id)) return rc;
  // protectedIds() receives whether this is the machine store, which decides the rows that may not
  // be deleted.
  return db->deleteKey(id, tree, db->protectedIds(r.scope == kMachine));
}

int32_t Registry::deleteKey(HKEY key, TextView subKey) {
  return deleteImpl(key, subKey, false);
}

int32_t Registry::deleteTree(HKEY key, TextView subKey) {
  return deleteImpl(key, subKey, true);
}

std::string stringData(TextView text) {
  // The trailing NUL makes "ab" become the bytes 'a','b',0.
  std::string out = toAnsi(text);
  out.push_back('\0');
  return out;
}

Text dataText(std::string_view data) {
  // Stops at the first NUL. Data without any NUL is converted whole.
  return fromAnsi(data.substr(0, data.find('\0')));
}

std::string multiStringData(const std::vector<Text>& parts) {
  std::string out;
  for (const Text& part : parts) out += stringData(part);
  out.push_back('\0');
  return out;
}

// Example: "a\0b\0\0" gives {"a","b"}, and "a\0\0b\0" gives {"a"} because an empty part ends the
// list. A last part lacking its NUL is still kept.
std::vector<Text> dataMultiString(std::string_view data) {
  std::vector<Text> parts;
  size_t start = 0;
  while (start < data.size()) {
    const size_t end = data.find('\0', start);
    const std::string_view part =
        data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) break;
    parts.push_back(fromAnsi(part));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string dwordData(uint32_t value) {
  std::string out(4, '\0');
  // Little-endian order: 0x12345678 becomes the bytes 78 56 34 12.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string qwordData(uint64_t value) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string resultMessage(int32_t code) {
  switch (code) {
    case kSuccess:
      return "The operation completed successfully.";
    case kFileNotFound:
      return "The system was unable to find the specified registry key or value.";
    case kAccessDenied:
      return "Access is denied.";
    case kInvalidHandle:
      return "The handle is invalid.";
    case kOutOfMemory:
      return "Not enough memory resources are available to complete this operation.";
    case kInvalidParameter:
      return "The parameter is incorrect.";
    case kDiskFull:
      return "There is not enough space on the disk.";
    case kBadPathname:
      return "The specified path is invalid.";
    case kBusy:
      return "The registry store is in use by another process; try again.";
    case kMoreData:
      return "More data is available.";
    case kNoMoreItems:
      return "No more data is available.";
    case kBadDb:
      return "The registry store is damaged or was made by a newer version.";
    case kRegistryIoFailed:
      return "The registry store could not be read or written.";
    case kKeyDeleted:
      return "The registry key has been deleted.";
    case kUnfinishedWrite:
      return "A write to the registry store was cut off before it was complete, and this process may not "
             "finish it.";
    default:
      // An unknown code such as 999 gives "Registry error 999.".
      return "Registry error " + std::to_string(code) + ".";
  }
}

}  // namespace vix::registry
