#include "platform/registry/Database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/FileStatus.h"
#include "platform/registry/Registry.h"
#include "platform/registry/StoreHeader.h"

namespace vix::registry {

namespace {

constexpr int kSchemaVersion = 1;
constexpr auto kWaitPoll = std::chrono::milliseconds(1);
// Longer than a waiter's poll, so that the waiter finds the store free.
constexpr auto kStepAside = std::chrono::milliseconds(2);
// Bounds of what a connection keeps of its reads; past them it starts again.
constexpr size_t kMaxKeptEntries = 1 << 17;
constexpr size_t kMaxKeptBytes = 16u << 20;
// The header from its file format versions (1 for the rollback journal, 2 for WAL) to the end
// of its free list count. The 16 bytes from the change counter on are what SQLite compares before
// it trusts its own page cache in rollback mode, where every commit moves them; in WAL mode a
// commit leaves the main file's header alone.
constexpr int kStampOffset = 18;
constexpr size_t kVersionBytes = 2;
// What the first read of a key keeps of its values at most.
constexpr int kMaxPrefetchedValues = 64;
constexpr size_t kMaxPrefetchedBytes = 64u << 10;
// Lookups of one key's children that need the store before its children are read in chunks (a
// program that opens a few dozen keys pays nothing for them), and the rows of a chunk (a child
// with each of its values): a chunk costs about three lookups' transactions, and the children of
// a key of 10,000 are all kept after some 300 lookups.
constexpr uint32_t kChunkAfterLookups = 64;
constexpr int kChunkRows = 32;
// Pages are read through a memory map rather than a read call each; only address space is
// reserved, up to this size of store.
constexpr const char* kMapSize = "PRAGMA mmap_size=268435456";

bool hasWriteBits(const struct stat& st) {
  return (st.st_mode & 0222) != 0;
}

// Writable for this process: access() for the credentials, the mode bits for root (which
// access() always lets through).
bool pathWritable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return hasWriteBits(st) && ::access(path.c_str(), W_OK) == 0;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void bindText(sqlite3_stmt* st, int index, TextView text) {
  const std::string utf8 = toUtf8(text);  // the same text as storedName()
  sqlite3_bind_text(st, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt* st, int index, std::string_view bytes) {
  // A zero-length blob, not NULL: the column is NOT NULL.
  sqlite3_bind_blob(st, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
}

Text columnText(sqlite3_stmt* st, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
  return p ? fromUtf8(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, column)))) : Text();
}

// Parent or key id and a folded name as one lookup key.
void keptNameInto(int64_t id, std::string_view folded, std::string* out) {
  out->resize(sizeof id + folded.size());
  std::memcpy(out->data(), &id, sizeof id);
  if (!folded.empty()) std::memcpy(out->data() + sizeof id, folded.data(), folded.size());
}

std::string keptName(int64_t id, std::string_view folded) {
  std::string out;
  keptNameInto(id, folded, &out);
  return out;
}

std::string_view blobView(sqlite3_stmt* st, int column) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(st, column));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, column))) : std::string_view();
}

std::string columnBlob(sqlite3_stmt* st, int column) {
  return std::string(blobView(st, column));
}

// Resets a cached statement when the call is done with it.
struct Use {
  sqlite3_stmt* st;
  ~Use() {
    if (st) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  }
};

}  // namespace

Text storedName(TextView name) {
  // SQLite keeps the UTF-8 bytes: a lone surrogate that stands for no byte would come back as
  // U+FFFD, so it is one already.
  for (char16_t c : name)
    if (c >= 0xD800 && c <= 0xDFFF) return fromUtf8(toUtf8(name));
  return Text(name);
}

std::string foldedKey(TextView name) {
  // Names of ASCII characters, nearly all of them, are cased here: vix::upper() maps only a-z
  // among them.
  std::string out(name.size() * 2, '\0');
  char* at = out.data();
  for (char16_t c : name) {
    if (c >= 0x80) {
      const Text up = upper(storedName(name));
      at = out.data();
      for (char16_t u : up) {
        *at++ = static_cast<char>(u >> 8);
        *at++ = static_cast<char>(u & 0xFF);
      }
      return out;
    }
    *at++ = '\0';
    *at++ = static_cast<char>(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
  }
  return out;
}

Database::Database(std::string path, bool readOnly, int busyTimeoutMs, bool durable, bool inMemory,
                   unsigned fileMode, unsigned folderMode)
    : path_(std::move(path)),
      readOnly_(readOnly),
      busyTimeoutMs_(busyTimeoutMs),
      durable_(durable),
      inMemory_(inMemory),
      fileMode_(fileMode),
      folderMode_(folderMode),
      cacheOn_(!inMemory) {}

Database::~Database() {
  for (auto& [sql, st] : statements_) sqlite3_finalize(st);
  if (db_) sqlite3_close(db_);
  if (waitFd_ >= 0) ::close(waitFd_);
  // Only now that this connection is closed: the last user's release closes a descriptor of
  // the file.
  mapping_.reset();
}

void Database::abandon() {
  statements_.clear();
  db_ = nullptr;
  file_ = nullptr;
  header_ = nullptr;  // mapping_ stays: the child's own connections share it, and it is never let go
  waitFd_ = -1;       // the descriptor is shared with the parent; closing it here would drop nothing of ours
}

int32_t Database::fail(int rc) {
  // The system's reason only where SQLite says that a call of the system failed: for other
  // results its errno may be one of an earlier, unrelated failure.
  const int primary = rc & 0xFF;
  const bool systemCall = primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN;
  const int system = systemCall && db_ ? sqlite3_system_errno(db_) : 0;
  int32_t result = kRegistryIoFailed;
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      result = kBusy;
      break;
    case SQLITE_READONLY:
      // A hot journal (or a WAL that needs recovery) that a read-only connection may not put
      // back: the last write of a writer that was killed or lost its power.
      result =
          rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY || rc == SQLITE_READONLY_CANTINIT
              ? kUnfinishedWrite
              : kAccessDenied;
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      result = kAccessDenied;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_SCHEMA:
      result = kBadDb;
      break;
    case SQLITE_FULL:
      result = kDiskFull;
      break;
    case SQLITE_NOMEM:
      result = kOutOfMemory;
      break;
    default:
      // A failed write or sync of a full disk comes as an I/O error with the system's ENOSPC.
      if (system == ENOSPC || system == EDQUOT) result = kDiskFull;
      break;
  }
  std::string reason = sqlite3_errstr(rc);
  if (system != 0) reason += std::string(" (") + std::strerror(system) + ")";
  return noteFailure(result, std::move(reason));
}

int32_t Database::prepareFailed() {
  return fail(db_ ? sqlite3_extended_errcode(db_) : SQLITE_ERROR);
}

int32_t Database::noteFailure(int32_t result, std::string reason) {
  static std::atomic<uint64_t> serial{0};
  failure_ = Failure{result, std::move(reason), ++serial};
  return result;
}

int Database::busyHandler(void* self, int count) noexcept {
  // Called from SQLite's frames, which nothing may unwind through: a wait that fails ends as
  // the timeout does, and the call answers that the store is busy.
  try {
    return static_cast<Database*>(self)->waitWhileBusy(count) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

bool Database::waitWhileBusy(int count) {
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    busySince_ = now;
    // Tell the writer that holds the store that someone waits (see yieldToWaiters). A writer
    // makes the file before it writes, so a reader never has to.
    openWaitFile(false);
    if (waitFd_ >= 0 && !waiting_ && ::flock(waitFd_, LOCK_SH | LOCK_NB) == 0) waiting_ = true;
  }
  if (now - busySince_ >= std::chrono::milliseconds(busyTimeoutMs_)) return false;
  std::this_thread::sleep_for(kWaitPoll);
  return true;
}

void Database::endWaiting() {
  if (waiting_) {
    ::flock(waitFd_, LOCK_UN);
    waiting_ = false;
  }
}

void Database::openWaitFile(bool create) {
  if (waitFd_ >= 0 || inMemory_) return;
  const std::string waitPath = path_ + "-wait";
  if (create) waitFd_ = ::open(waitPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode_);
  if (waitFd_ < 0) waitFd_ = ::open(waitPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

void Database::yieldToWaiters() {
  if (waitFd_ < 0) return;
  if (::flock(waitFd_, LOCK_EX | LOCK_NB) == 0) {
    ::flock(waitFd_, LOCK_UN);
    return;
  }
  if (errno == EWOULDBLOCK) std::this_thread::sleep_for(kStepAside);
}

std::string Database::denial() const {
  if (inMemory_ || (!readOnly_ && !missing_)) return {};
  const std::string folder = folderOf(path_);
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) return "The store " + path_ + " may not be written by this user.";
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "The store " + path_ + " cannot be made: its folder " + folder +
           " does not exist and cannot be made.";
  if (!readOnly_) return {};
  return "The store " + path_ + " cannot be made: its folder " + folder + " may not be written by this user.";
}

int32_t Database::ensureOpen(bool write) {
  if (opened_) return kSuccess;
  // A store that was missing (or empty and read-only) is looked for again on every call: the
  // process that makes it may be at work right now.
  missing_ = false;
  int flags = SQLITE_OPEN_NOMUTEX;
  std::string name = path_;
  if (inMemory_) {
    name = ":memory:";
    flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  } else {
    const std::string folder = folderOf(path_);
    struct stat st {};
    bool exists = ::lstat(path_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))  // never follow a link to elsewhere
      return noteFailure(kRegistryIoFailed, "it is no plain file");
    if (!exists && !write) {
      // A read of a store that does not exist yet sees an empty hive and makes nothing.
      missing_ = true;
      return kSuccess;
    }
    if (!exists && folderMode_ != 0)
      os::makeFolders(folder, folderMode_);  // levels that exist keep their mode
    if (!pathWritable(folder) || (exists && !pathWritable(path_))) readOnly_ = true;
    if (!exists) {
      if (readOnly_) {
        missing_ = true;
        return kSuccess;
      }
      // Made here so that the mode is ours (SQLite gives its journal the same mode).
      const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode_);
      if (fd >= 0) {
        ::close(fd);
      } else if (errno != EEXIST) {
        const int error = errno;
        return noteFailure(error == ENOSPC || error == EDQUOT ? kDiskFull : kRegistryIoFailed,
                           std::strerror(error));
      }
    }
    flags |= readOnly_ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    flags |= SQLITE_OPEN_NOFOLLOW;
  }
  if (!db_) {
    const int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return fail(rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &Database::busyHandler, this);
    sqlite3_exec(db_, durable_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db_, "PRAGMA foreign_keys=OFF", nullptr, nullptr, nullptr);
    if (!inMemory_) sqlite3_exec(db_, kMapSize, nullptr, nullptr, nullptr);
    if (cacheOn_ && (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK ||
                     !file_ || !file_->pMethods))
      file_ = nullptr;
  }
  const int32_t rc = createSchema(write);
  endWaiting();
  // An empty hive is looked at again by the next call: a writer may fill it meanwhile.
  if (rc == kSuccess && !missing_) {
    opened_ = true;
    mapHeader();
  }
  return rc;
}

void Database::mapHeader() {
  if (mapping_ || !file_) return;
  // Mapped once its header is written: SQLite never makes a store shorter than its first page.
  mapping_ = StoreHeader::map(path_);
  if (mapping_) header_ = mapping_->bytes();
}

int32_t Database::createSchema(bool write) {
  // The version is read first, so that a read-only or already made store costs no write lock.
  int version = -1;
  {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return fail(rc);
  }
  if (version == kSchemaVersion) return kSuccess;
  if (version > kSchemaVersion) return kBadDb;
  if (readOnly_ || !write) {
    // An empty file that nobody may write, or that only a write is to fill: an empty hive.
    missing_ = true;
    return kSuccess;
  }
  openWaitFile(true);
  // Two processes may start at once: the schema is made under the write lock and only when
  // the version still says it is missing.
  static const char* const kSchema =
      "CREATE TABLE IF NOT EXISTS keys("
      " id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " parent INTEGER NOT NULL,"
      " name TEXT NOT NULL,"
      " folded BLOB NOT NULL,"
      " UNIQUE(parent, folded));"
      "CREATE TABLE IF NOT EXISTS vals("
      " key INTEGER NOT NULL,"
      " name TEXT NOT NULL,"
      " folded BLOB NOT NULL,"
      " type INTEGER NOT NULL,"
      " data BLOB NOT NULL,"
      " PRIMARY KEY(key, folded)) WITHOUT ROWID;"
      "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES(1, 0, '', x'');"
      "PRAGMA user_version=1;";
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(rc);
  }
  return kSuccess;
}

bool Database::writable() {
  return ensureOpen(true) == kSuccess && !readOnly_ && !missing_;
}

bool Database::readStamp(Stamp* stamp) {
  if (header_) {
    // A commit of another process lands in the same page cache that this mapping shows.
    std::memcpy(stamp->data(), header_ + kStampOffset, stamp->size());
    return true;
  }
  if (!file_) return false;
  return file_->pMethods->xRead(file_, stamp->data(), static_cast<int>(stamp->size()), kStampOffset) ==
         SQLITE_OK;
}

bool Database::rollbackJournal(const Stamp& stamp) {
  return std::all_of(stamp.begin(), stamp.begin() + kVersionBytes, [](unsigned char v) { return v == 1; });
}

bool Database::readDataVersion(int64_t* version) {
  sqlite3_stmt* st = prepare("PRAGMA data_version");
  if (!st) return false;
  Use use{st};
  if (sqlite3_step(st) != SQLITE_ROW) return false;
  *version = sqlite3_column_int64(st, 0);
  return true;
}

bool Database::sameCommit(const Stamp& stamp, int64_t version) const {
  if (!stamped_) return false;
  // Switching the journal mode is a commit of its own.
  if (rollbackJournal(stamp) != rollbackJournal(cacheStamp_)) return false;
  return rollbackJournal(stamp) ? stamp == cacheStamp_ : version == cacheVersion_;
}

bool Database::cacheCurrent() {
  if (!stamped_ || !opened_ || missing_) return false;
  Stamp now;
  if (!readStamp(&now)) return false;
  // In rollback mode the header answers without a lock or a system call; in WAL mode only
  // SQLite's data version tells, which costs a read transaction of its own.
  if (rollbackJournal(now) || rollbackJournal(cacheStamp_)) return sameCommit(now, cacheVersion_);
  int64_t version = 0;
  return readDataVersion(&version) && sameCommit(now, version);
}

bool Database::cacheWritable() {
  if (!filling_) return false;
  if (!stampTaken_) {
    stampTaken_ = true;
    Stamp now;
    int64_t version = 0;
    if (!readStamp(&now) || (!rollbackJournal(now) && !readDataVersion(&version))) {
      dropCache();
      filling_ = false;
      return false;
    }
    if (!sameCommit(now, version)) dropCache();
    // In WAL mode a checkpoint may rewrite the header without a commit: the newest one counts.
    cacheStamp_ = now;
    cacheVersion_ = version;
    stamped_ = true;
  }
  return true;
}

void Database::dropCache() {
  // Fresh tables, not clear(): that would go through every bucket of a table that was once
  // large, and every write drops what was kept.
  decltype(keptKeys_)().swap(keptKeys_);
  decltype(keptChildren_)().swap(keptChildren_);
  decltype(keptValues_)().swap(keptValues_);
  decltype(completeKeys_)().swap(completeKeys_);
  decltype(childScans_)().swap(childScans_);
  cacheBytes_ = 0;
  stamped_ = false;
  ++cacheGeneration_;
}

void Database::makeRoom(size_t bytes) {
  const size_t entries = keptKeys_.size() + keptChildren_.size() + keptValues_.size();
  if (entries < kMaxKeptEntries && cacheBytes_ + bytes <= kMaxKeptBytes) {
    cacheBytes_ += bytes;
    return;
  }
  const Stamp stamp = cacheStamp_;
  dropCache();
  cacheStamp_ = stamp;
  stamped_ = true;
  cacheBytes_ = bytes;
}

sqlite3_stmt* Database::prepare(const char* sql) {
  for (auto& [text, st] : statements_)
    if (text == sql) return st;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  statements_.emplace_back(sql, st);
  return st;
}

void Database::keepRollbackJournal() {
  Stamp now;
  if (readOnly_ || !readStamp(&now) || rollbackJournal(now)) return;
  // Another program switched the file to WAL. SQLite leaves WAL only when it has the file to
  // itself; while another connection holds it the switch fails at once (no busy wait), and the
  // write goes through the WAL.
  sqlite3_busy_handler(db_, nullptr, nullptr);
  sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  sqlite3_busy_handler(db_, &Database::busyHandler, this);
}

int32_t Database::begin(bool write) {
  if (write) {
    openWaitFile(true);
    // What this connection kept is checked again after its own commit.
    dropCache();
    keepRollbackJournal();
  }
  const int rc = run(write ? "BEGIN IMMEDIATE" : "BEGIN");
  endWaiting();
  if (rc != SQLITE_OK) return fail(rc);
  filling_ = !write && cacheOn_;
  stampTaken_ = false;
  return kSuccess;
}

int32_t Database::commit() {
  filling_ = false;
  const int rc = run("COMMIT");
  endWaiting();
  if (rc != SQLITE_OK) {
    rollback();
    return fail(rc);
  }
  return kSuccess;
}

void Database::rollback() {
  filling_ = false;
  if (!sqlite3_get_autocommit(db_)) run("ROLLBACK");
  endWaiting();
}

int Database::run(const char* sql) {
  sqlite3_stmt* st = prepare(sql);
  if (!st) return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

bool Database::keepValuesOf(int64_t key) {
  if (!cacheWritable()) return false;
  if (completeKeys_.count(key)) return true;
  sqlite3_stmt* st = prepare("SELECT folded, type, data FROM vals WHERE key = ?1 LIMIT ?2");
  if (!st) return false;
  Use use{st};
  sqlite3_bind_int64(st, 1, key);
  sqlite3_bind_int(st, 2, kMaxPrefetchedValues + 1);
  std::vector<std::pair<std::string, CachedValue>> rows;
  size_t bytes = 0;
  int step;
  while ((step = sqlite3_step(st)) == SQLITE_ROW) {
    if (rows.size() == kMaxPrefetchedValues) return false;
    std::string name = keptName(key, columnBlob(st, 0));
    CachedValue value{kSuccess, static_cast<uint32_t>(sqlite3_column_int64(st, 1)), columnBlob(st, 2)};
    bytes += name.size() + value.data.size();
    if (bytes > kMaxPrefetchedBytes) return false;
    rows.emplace_back(std::move(name), std::move(value));
  }
  if (step != SQLITE_DONE) return false;
  return keepAllValues(key, rows);
}

bool Database::keepAllValues(int64_t key, std::vector<std::pair<std::string, CachedValue>>& values) {
  const uint64_t generation = cacheGeneration_;
  for (auto& [name, value] : values) {
    makeRoom(name.size() + value.data.size());
    keptValues_[std::move(name)] = std::move(value);
  }
  // A drop to make room may have lost some of them again.
  if (generation != cacheGeneration_) return false;
  makeRoom(sizeof key);
  if (generation != cacheGeneration_) return false;
  completeKeys_.insert(key);
  return true;
}

int32_t Database::keyExists(int64_t id, bool* exists) {
  sqlite3_stmt* st = prepare("SELECT 1 FROM keys WHERE id = ?1");
  if (!st) return prepareFailed();
  Use use{st};
  sqlite3_bind_int64(st, 1, id);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
  *exists = rc == SQLITE_ROW;
  if (*exists && cacheWritable() && keptKeys_.insert(id).second) makeRoom(sizeof id);
  return kSuccess;
}

int32_t Database::findChild(int64_t parent, const std::string& folded, int64_t* id) {
  sqlite3_stmt* st = prepare("SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  if (!st) return prepareFailed();
  Use use{st};
  sqlite3_bind_int64(st, 1, parent);
  bindBlob(st, 2, folded);
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return fail(rc);
  const int64_t child = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  if (cacheWritable()) {
    std::string name = keptName(parent, folded);
    makeRoom(name.size());
    keptChildren_[std::move(name)] = child;
    noteChildLookup(parent);
  }
  if (child == 0) return kFileNotFound;
  *id = child;
  return kSuccess;
}

int32_t Database::findLastChild(int64_t parent, const std::string& folded, int64_t* id, bool* trusted) {
  sqlite3_stmt* st = prepare(
      "SELECT k.id, v.folded, v.type, v.data FROM keys AS k LEFT JOIN vals AS v ON v.key = k.id "
      "WHERE k.parent = ?1 AND k.folded = ?2 LIMIT ?3");
  if (!st) return prepareFailed();
  Use use{st};
  sqlite3_bind_int64(st, 1, parent);
  bindBlob(st, 2, folded);
  sqlite3_bind_int(st, 3, kMaxPrefetchedValues + 1);
  int step = sqlite3_step(st);
  if (step != SQLITE_DONE && step != SQLITE_ROW) return fail(step);
  const uint64_t generation = cacheGeneration_;
  *trusted = cacheWritable() && generation == cacheGeneration_;
  if (!*trusted) return kSuccess;
  const int64_t child = step == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  std::vector<std::pair<std::string, CachedValue>> values;
  size_t bytes = 0;
  for (; step == SQLITE_ROW; step = sqlite3_step(st)) {
    if (sqlite3_column_type(st, 1) == SQLITE_NULL) continue;  // a key without values
    std::string name = keptName(child, blobView(st, 1));
    bytes += name.size() + static_cast<size_t>(sqlite3_column_bytes(st, 3));
    if (bytes > kMaxPrefetchedBytes || values.size() == kMaxPrefetchedValues) break;
    values.emplace_back(
        std::move(name),
        CachedValue{kSuccess, static_cast<uint32_t>(sqlite3_column_int64(st, 2)), columnBlob(st, 3)});
  }
  if (step != SQLITE_DONE && step != SQLITE_ROW) return fail(step);
  std::string name = keptName(parent, folded);
  makeRoom(name.size());
  keptChildren_[std::move(name)] = child;
  // All of them, or none: a key whose values are kept in part is read again.
  if (child != 0 && step == SQLITE_DONE) keepAllValues(child, values);
  noteChildLookup(parent);
  *id = child;
  return kSuccess;
}

void Database::noteChildLookup(int64_t parent) {
  auto it = childScans_.find(parent);
  if (it == childScans_.end()) {
    makeRoom(sizeof parent);
    it = childScans_.emplace(parent, ChildScan{}).first;
  }
  if (!it->second.complete && ++it->second.lookups > kChunkAfterLookups) keepChildChunk(parent);
}

bool Database::childrenComplete(int64_t parent) const {
  const auto it = childScans_.find(parent);
  return it != childScans_.end() && it->second.complete;
}

void Database::keepChildChunk(int64_t parent) {
  // In the order of the children's names (the index's own), each child's values next to it; the
  // row limit may cut the last child's values short.
  sqlite3_stmt* st = prepare(
      "SELECT k.id, k.folded, v.folded, v.type, v.data FROM keys AS k LEFT JOIN vals AS v ON v.key = k.id "
      "WHERE k.parent = ?1 AND k.folded > ?2 ORDER BY k.folded LIMIT ?3");
  if (!st) return;
  Use use{st};
  sqlite3_bind_int64(st, 1, parent);
  bindBlob(st, 2, childScans_[parent].after);
  sqlite3_bind_int(st, 3, kChunkRows);
  const uint64_t generation = cacheGeneration_;
  int64_t child = 0;
  bool whole = false;  // every value of `child` so far is kept
  size_t bytes = 0;
  std::string last;
  // A child whose values are all kept is known to exist through them.
  auto finish = [&](bool all) {
    if (all)
      completeKeys_.insert(child);
    else
      keptKeys_.insert(child);
  };
  int rows = 0;
  int step;
  while ((step = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    const int64_t id = sqlite3_column_int64(st, 0);
    if (id != child) {
      if (child != 0) finish(whole);
      child = id;
      whole = true;
      bytes = 0;
      last = blobView(st, 1);
      std::string name = keptName(parent, last);
      makeRoom(name.size() + 2 * sizeof id);
      if (generation != cacheGeneration_) return;
      keptChildren_[std::move(name)] = id;
    }
    if (sqlite3_column_type(st, 2) == SQLITE_NULL) continue;  // a child without values
    std::string name = keptName(id, blobView(st, 2));
    const auto size = static_cast<size_t>(sqlite3_column_bytes(st, 4));
    bytes += name.size() + size;
    if (bytes > kMaxPrefetchedBytes) {
      whole = false;
      continue;
    }
    makeRoom(name.size() + size);
    keptValues_[std::move(name)] =
        CachedValue{kSuccess, static_cast<uint32_t>(sqlite3_column_int64(st, 3)), columnBlob(st, 4)};
    // A drop to make room loses what was kept before it.
    if (generation != cacheGeneration_) return;
  }
  if (step != SQLITE_DONE || generation != cacheGeneration_) return;
  // A chunk that ends before its row limit holds every remaining child with all its values.
  const bool complete = rows < kChunkRows;
  if (child != 0) finish(whole && complete);
  ChildScan& scan = childScans_[parent];
  if (child != 0) scan.after = std::move(last);
  scan.complete = complete;
}

template <typename Body, typename Done>
int32_t Database::readKey(int64_t key, int32_t emptyResult, Body body, Done done) {
  if (int32_t rc = ensureOpen(false)) return rc;
  if (missing_) return key == kRootId ? emptyResult : kKeyDeleted;
  if (int32_t rc = begin(false)) return rc;
  int32_t result = body();
  // Only when nothing was found does it matter whether the key itself is gone.
  if (result == emptyResult) {
    bool exists = false;
    if (int32_t rc = keyExists(key, &exists))
      result = rc;
    else if (!exists)
      result = kKeyDeleted;
  }
  done(result);
  rollback();
  return result;
}

template <typename Body>
int32_t Database::writeKey(int64_t key, Body body) {
  if (int32_t rc = ensureOpen(true)) return rc;
  if (readOnly_ || missing_) return kAccessDenied;
  if (int32_t rc = begin(true)) return rc;
  bool exists = false;
  int32_t result = keyExists(key, &exists);
  if (result == kSuccess && !exists) result = kKeyDeleted;
  if (result == kSuccess) result = body();
  if (result) {
    rollback();
    return result;
  }
  if (int32_t rc = commit()) return rc;
  yieldToWaiters();
  return kSuccess;
}

int32_t Database::walk(int64_t from, const std::vector<Text>& components, bool create, int64_t* id) {
  if (int32_t rc = ensureOpen(false)) return rc;
  // Only a create that has something to make opens a missing store for writing.
  if (missing_ && create && !components.empty() && !readOnly_) {
    if (int32_t rc = ensureOpen(true)) return rc;
  }
  if (missing_) {
    if (create && !components.empty()) return kAccessDenied;
    if (from != kRootId) return kKeyDeleted;
    if (!components.empty()) return kFileNotFound;
    *id = kRootId;
    return kSuccess;
  }
  std::vector<std::string> folded;
  folded.reserve(components.size());
  for (const Text& c : components) folded.push_back(foldedKey(c));

  // Every level known from earlier reads of the same committed state: no lock, no statement.
  // Otherwise the levels known before the first unknown one need not be looked up again.
  int64_t knownAt = 0;
  size_t knownLevels = 0;
  const uint64_t generation = cacheGeneration_;
  if (cacheCurrent() && (from == kRootId || keptKeys_.count(from) || completeKeys_.count(from))) {
    int64_t at = from;
    bool known = true;
    for (const std::string& name : folded) {
      keptNameInto(at, name, &probe_);
      const auto it = keptChildren_.find(probe_);
      if (it != keptChildren_.end()) {
        at = it->second;
      } else if (childrenComplete(at)) {
        at = 0;
      } else {
        known = false;
        break;
      }
      if (at == 0) break;
      knownAt = at;
      ++knownLevels;
    }
    if (known && at != 0) {
      *id = at;
      return kSuccess;
    }
    if (known && !create) return kFileNotFound;
    if (known) knownLevels = 0;  // a level that was missing: the create looks at all again
  }

  auto descend = [&](size_t* found, int64_t* at) -> int32_t {
    for (; *found < folded.size(); ++*found) {
      int64_t child = 0;
      const int32_t rc = findChild(*at, folded[*found], &child);
      if (rc == kFileNotFound) return kSuccess;
      if (rc) return rc;
      *at = child;
    }
    return kSuccess;
  };
  auto lookup = [&](size_t* found, int64_t* at) -> int32_t {
    bool exists = false;
    if (int32_t rc = keyExists(from, &exists)) return rc;
    if (!exists) return kKeyDeleted;
    *at = from;
    *found = 0;
    return descend(found, at);
  };

  // Reading first, under a shared lock only: opening an existing key takes no write lock.
  size_t found = 0;
  int64_t at = 0;
  if (int32_t rc = begin(false)) return rc;
  int32_t rc = kSuccess;
  bool resumed = false;
  if (knownLevels > 0 && knownLevels + 1 == folded.size()) {
    // Only the last level is unknown: it and its values in one statement, which also takes the
    // lock; its answer holds when the stamp shows that what was kept (the parent) still does.
    int64_t child = 0;
    bool trusted = false;
    rc = findLastChild(knownAt, folded.back(), &child, &trusted);
    if (rc == kSuccess && trusted) {
      found = child ? folded.size() : knownLevels;
      at = child ? child : knownAt;
      resumed = true;
    }
  } else if (knownLevels > 0) {
    // The first statement takes the lock and compares the stamp: when what was kept still
    // holds, the walk goes on below the deepest level it knows.
    bool exists = false;
    rc = keyExists(knownAt, &exists);
    if (rc == kSuccess && exists && generation == cacheGeneration_ && stamped_) {
      found = knownLevels;
      at = knownAt;
      rc = descend(&found, &at);
      resumed = true;
    }
  }
  if (rc == kSuccess && !resumed) rc = lookup(&found, &at);
  // A key is opened to read its values: they come along in the same transaction.
  if (rc == kSuccess && found == folded.size()) keepValuesOf(at);
  rollback();
  if (rc) return rc;
  if (found == folded.size()) {
    *id = at;
    return kSuccess;
  }
  if (!create) return kFileNotFound;
  rc = writeKey(from, [&]() -> int32_t {
    int32_t made = lookup(&found, &at);  // another process may have made some levels meanwhile
    for (size_t i = found; made == kSuccess && i < folded.size(); ++i) {
      sqlite3_stmt* st = prepare("INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
      if (!st) return prepareFailed();
      Use use{st};
      sqlite3_bind_int64(st, 1, at);
      bindText(st, 2, components[i]);
      bindBlob(st, 3, folded[i]);
      const int step = sqlite3_step(st);
      if (step != SQLITE_DONE) return fail(step);
      at = sqlite3_last_insert_rowid(db_);
    }
    return made;
  });
  if (rc) return rc;
  *id = at;
  return kSuccess;
}

int32_t Database::getValue(int64_t key, TextView name, uint32_t* type, std::string* data) {
  keptNameInto(key, foldedKey(name), &probe_);
  if (cacheCurrent()) {
    const auto it = keptValues_.find(probe_);
    if (it != keptValues_.end()) {
      if (it->second.result == kSuccess) {
        if (type) *type = it->second.type;
        if (data) *data = it->second.data;
      }
      return it->second.result;
    }
    if (completeKeys_.count(key)) return kFileNotFound;
  }
  const std::string kept = probe_;
  CachedValue found{kFileNotFound, 0, {}};
  bool allKept = false;
  const int32_t rc = readKey(
      key, kFileNotFound,
      [&]() -> int32_t {
        if (keepValuesOf(key)) {
          allKept = true;
          const auto it = keptValues_.find(kept);
          if (it == keptValues_.end()) return kFileNotFound;
          found = it->second;
          return kSuccess;
        }
        sqlite3_stmt* st = prepare("SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
        if (!st) return prepareFailed();
        Use use{st};
        sqlite3_bind_int64(st, 1, key);
        bindBlob(st, 2, std::string_view(kept).substr(sizeof key));
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE) return kFileNotFound;
        if (step != SQLITE_ROW) return fail(step);
        found.type = static_cast<uint32_t>(sqlite3_column_int64(st, 0));
        found.data = columnBlob(st, 1);
        return kSuccess;
      },
      [&](int32_t result) {
        // Still inside the read transaction: kept only with the stamp it was read under.
        if (allKept) {
          // Values of a key that turned out to be gone are no longer what it holds.
          if (result == kKeyDeleted) completeKeys_.erase(key);
          return;
        }
        if ((result == kSuccess || result == kFileNotFound || result == kKeyDeleted) && cacheWritable()) {
          found.result = result;
          makeRoom(kept.size() + found.data.size());
          keptValues_[kept] = found;
        }
      });
  if (rc == kSuccess) {
    if (type) *type = found.type;
    if (data) *data = std::move(found.data);
  }
  return rc;
}

int32_t Database::setValue(int64_t key, TextView name, uint32_t type, std::string_view data) {
  return writeKey(key, [&]() -> int32_t {
    // An existing value keeps the case of its name.
    sqlite3_stmt* st = prepare(
        "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!st) return prepareFailed();
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    bindText(st, 2, name);
    bindBlob(st, 3, foldedKey(name));
    sqlite3_bind_int64(st, 4, type);
    bindBlob(st, 5, data);
    const int rc = sqlite3_step(st);
    return rc == SQLITE_DONE ? kSuccess : fail(rc);
  });
}

int32_t Database::deleteValue(int64_t key, TextView name) {
  // Windows checks the access right before it looks for the value: writeKey refuses first.
  return writeKey(key, [&]() -> int32_t {
    sqlite3_stmt* st = prepare("DELETE FROM vals WHERE key = ?1 AND folded = ?2");
    if (!st) return prepareFailed();
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    bindBlob(st, 2, foldedKey(name));
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) return fail(rc);
    return sqlite3_changes(db_) == 0 ? kFileNotFound : kSuccess;
  });
}

// The row at `index` of a key's children or values (`sql` binds the key and the offset).
template <typename Row>
int32_t Database::rowAt(int64_t key, uint32_t index, const char* sql, Row row) {
  return readKey(key, kNoMoreItems, [&]() -> int32_t {
    sqlite3_stmt* st = prepare(sql);
    if (!st) return prepareFailed();
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    sqlite3_bind_int64(st, 2, index);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return kNoMoreItems;
    if (rc != SQLITE_ROW) return fail(rc);
    row(st);
    return kSuccess;
  });
}

// Every row of a key's children or values (`sql` binds the key).
template <typename Row>
int32_t Database::allRows(int64_t key, const char* sql, Row row) {
  bool any = false;
  const int32_t rc = readKey(key, kNoMoreItems, [&]() -> int32_t {
    sqlite3_stmt* st = prepare(sql);
    if (!st) return prepareFailed();
    Use use{st};
    sqlite3_bind_int64(st, 1, key);
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
      row(st);
      any = true;
    }
    if (step != SQLITE_DONE) return fail(step);
    return any ? kSuccess : kNoMoreItems;
  });
  return rc == kNoMoreItems ? kSuccess : rc;
}

namespace {
ValueEntry valueRow(sqlite3_stmt* st) {
  return {columnText(st, 0), static_cast<uint32_t>(sqlite3_column_int64(st, 1)), columnBlob(st, 2)};
}
}  // namespace

int32_t Database::enumKey(int64_t key, uint32_t index, Text* name) {
  return rowAt(key, index, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
               [&](sqlite3_stmt* st) { *name = columnText(st, 0); });
}

int32_t Database::enumValue(int64_t key, uint32_t index, ValueEntry* entry) {
  return rowAt(key, index,
               "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2",
               [&](sqlite3_stmt* st) { *entry = valueRow(st); });
}

int32_t Database::listKeys(int64_t key, std::vector<Text>* names) {
  names->clear();
  return allRows(key, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded",
                 [&](sqlite3_stmt* st) { names->push_back(columnText(st, 0)); });
}

int32_t Database::listValues(int64_t key, std::vector<ValueEntry>* values) {
  values->clear();
  return allRows(key, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY folded",
                 [&](sqlite3_stmt* st) { values->push_back(valueRow(st)); });
}

std::vector<int64_t> Database::protectedIds(bool machine) {
  std::vector<int64_t> ids{kRootId};
  if (!machine || ensureOpen(false) != kSuccess || missing_) return ids;
  int64_t id = 0;
  if (walk(kRootId, {u"Software"}, false, &id) == kSuccess) ids.push_back(id);
  if (walk(kRootId, {u"Software", u"Classes"}, false, &id) == kSuccess) ids.push_back(id);
  return ids;
}

int32_t Database::deleteKey(int64_t id, bool tree, const std::vector<int64_t>& protectedIds) {
  const auto isProtected = [&](int64_t key) {
    return std::find(protectedIds.begin(), protectedIds.end(), key) != protectedIds.end();
  };
  if (isProtected(id)) return kAccessDenied;
  const int32_t rc = writeKey(id, [&]() -> int32_t {
    std::vector<int64_t> doomed{id};
    // Breadth first: every key below, checked against the protected ones.
    for (size_t i = 0; i < doomed.size(); ++i) {
      sqlite3_stmt* st = prepare("SELECT id FROM keys WHERE parent = ?1");
      if (!st) return prepareFailed();
      Use use{st};
      sqlite3_bind_int64(st, 1, doomed[i]);
      int step;
      while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        const int64_t child = sqlite3_column_int64(st, 0);
        if (!tree || isProtected(child)) return kAccessDenied;  // RegDeleteKey refuses a key with sub-keys
        doomed.push_back(child);
      }
      if (step != SQLITE_DONE) return fail(step);
    }
    for (int64_t key : doomed) {
      for (const char* sql : {"DELETE FROM vals WHERE key = ?1", "DELETE FROM keys WHERE id = ?1"}) {
        sqlite3_stmt* st = prepare(sql);
        if (!st) return prepareFailed();
        Use use{st};
        sqlite3_bind_int64(st, 1, key);
        const int step = sqlite3_step(st);
        if (step != SQLITE_DONE) return fail(step);
      }
    }
    return kSuccess;
  });
  return rc == kKeyDeleted ? kFileNotFound : rc;  // deleted meanwhile by another process
}

}  // namespace vix::registry
