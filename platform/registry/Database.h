// One hive's SQLite file: keys as rows with a parent, values as typed byte rows, every call one
// transaction. Used by Registry only; key rows are addressed by id, names by their folded form.
//
// Reads write nothing: a missing store, a store without its tables and the "-wait" file are made
// by the first write only, and opening a key that exists runs under a shared lock. What reads
// found (key ids, child lookups, values, and what they did not find) is kept per connection
// together with the commit it was read under. In the rollback journal, the store's own mode,
// that is the header's change stamp (change counter, size and free list, the bytes SQLite itself
// checks to keep its page cache), which every commit of any process moves: a later read whose
// stamp is unchanged answers from what was kept without a lock or a system call (the header is
// mapped into memory). In WAL mode, which another program may have set in the file, a commit
// leaves the header alone; there it is SQLite's data version of the connection, which moves with
// every commit of another connection, and asking for it is a read transaction of its own. A
// change of the journal mode is a commit too. The first write that finds the file in WAL mode
// and alone puts it back to the rollback journal. The first read of a key keeps all its values
// at once (up to a bound), so that the next values of the same key need no transaction either. A
// key whose children keep being looked up one by one has them read in chunks, with their values,
// in the transactions those lookups take anyway; once all are kept, opening any child needs no
// transaction. The chunks cost more than they save until a good part of the children is read.
#pragma once

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::registry {

struct ValueEntry;
class StoreHeader;

class Database {
 public:
  static constexpr int64_t kRootId = 1;

  // `fileMode` for a file made here; `folderMode` 0 when a missing folder is not to be made.
  Database(std::string path, bool readOnly, int busyTimeoutMs, bool durable, bool inMemory, unsigned fileMode,
           unsigned folderMode);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Leaves the connection open without closing it: a forked child must not touch the SQLite
  // state that belongs to its parent.
  void abandon();

  bool writable();
  // Why writes are refused, naming the file and its folder; empty when they are not (as far as
  // the last open showed).
  std::string denial() const;

  // The last failure of a call on this store, for the words of Registry::message().
  struct Failure {
    int32_t result = 0;
    std::string reason;   // SQLite's words, with the system's where a system call failed
    uint64_t serial = 0;  // raised by every failure of any store of the process: the newest wins
  };
  const Failure& lastFailure() const { return failure_; }
  const std::string& path() const { return path_; }

  // Walks `components` from `from`; with `create` the missing levels are made in one
  // transaction. kFileNotFound when a level is missing, kKeyDeleted when `from` is gone.
  int32_t walk(int64_t from, const std::vector<Text>& components, bool create, int64_t* id);
  int32_t getValue(int64_t key, TextView name, uint32_t* type, std::string* data);
  int32_t setValue(int64_t key, TextView name, uint32_t type, std::string_view data);
  int32_t deleteValue(int64_t key, TextView name);
  int32_t enumKey(int64_t key, uint32_t index, Text* name);
  int32_t enumValue(int64_t key, uint32_t index, ValueEntry* entry);
  int32_t listKeys(int64_t key, std::vector<Text>* names);
  int32_t listValues(int64_t key, std::vector<ValueEntry>* values);
  // Deletes `id` (with everything below it when `tree`); ids in `protectedIds` and their
  // ancestors are refused.
  int32_t deleteKey(int64_t id, bool tree, const std::vector<int64_t>& protectedIds);
  // The ids that cannot be deleted: the root, and for the machine store Software and
  // Software\Classes when they exist.
  std::vector<int64_t> protectedIds(bool machine);

 private:
  class Statement;
  // The header's file format versions up to its free list count.
  using Stamp = std::array<unsigned char, 22>;
  struct CachedValue {
    int32_t result;
    uint32_t type;
    std::string data;
  };
  // How far the children of one key are kept, in the order of their folded names.
  struct ChildScan {
    uint32_t lookups = 0;   // lookups of its children that needed the store
    bool complete = false;  // every child is kept
    std::string after;      // folded name of the last child kept by a chunk
  };
  // `write`: the call is about to write, so a missing store or schema is made.
  int32_t ensureOpen(bool write);
  int32_t createSchema(bool write);
  bool readStamp(Stamp* stamp);
  // Whether the header says the file is in the rollback journal (else WAL).
  static bool rollbackJournal(const Stamp& stamp);
  // PRAGMA data_version: inside a read transaction that of its snapshot, outside it one of its own.
  bool readDataVersion(int64_t* version);
  // Whether `stamp` and `version` (the data version, needed in WAL mode only) show the commit
  // that what is kept was read under.
  bool sameCommit(const Stamp& stamp, int64_t version) const;
  // True when what is kept still belongs to the committed state on disk.
  bool cacheCurrent();
  // Inside a read transaction (after its first statement, so under the shared lock): whether
  // results may be kept, dropping what was kept under another stamp.
  bool cacheWritable();
  void dropCache();
  void makeRoom(size_t bytes);
  // Inside a read transaction: keeps every value of `key` when they are few and small; true
  // when all of them are kept now.
  bool keepValuesOf(int64_t key);
  // Keeps `values`, all the values of `key` as one statement read them; true when all of them
  // are kept now (a drop to make room loses some).
  bool keepAllValues(int64_t key, std::vector<std::pair<std::string, CachedValue>>& values);
  // Inside a read transaction that looked up a child of `parent`: once such lookups are many,
  // each one keeps the next chunk of its children.
  void noteChildLookup(int64_t parent);
  void keepChildChunk(int64_t parent);
  bool childrenComplete(int64_t parent) const;
  void mapHeader();
  // Before a write: a file that another program switched to WAL goes back to the rollback
  // journal when no other connection holds it.
  void keepRollbackJournal();
  // One statement without rows through the statement cache (BEGIN, COMMIT, ROLLBACK).
  int run(const char* sql);
  void openWaitFile(bool create);
  int32_t begin(bool write);
  int32_t commit();
  void rollback();
  void endWaiting();
  void yieldToWaiters();
  // One read transaction around `body` on the rows of `key`; `emptyResult` is what `body`
  // answers when it finds nothing (then a deleted key answers kKeyDeleted instead).
  template <typename Body, typename Done>
  int32_t readKey(int64_t key, int32_t emptyResult, Body body, Done done);
  template <typename Body>
  int32_t readKey(int64_t key, int32_t emptyResult, Body body) {
    return readKey(key, emptyResult, body, [](int32_t) {});
  }
  // One committed write transaction around `body` on an existing `key`.
  template <typename Body>
  int32_t writeKey(int64_t key, Body body);
  template <typename Row>
  int32_t rowAt(int64_t key, uint32_t index, const char* sql, Row row);
  template <typename Row>
  int32_t allRows(int64_t key, const char* sql, Row row);
  int32_t keyExists(int64_t id, bool* exists);
  int32_t findChild(int64_t parent, const std::string& folded, int64_t* id);
  // findChild with the child's values (kept when they are few and small), as the first statement
  // of a read transaction; `trusted` when the stamp showed that what was kept still holds, else
  // nothing was looked at.
  int32_t findLastChild(int64_t parent, const std::string& folded, int64_t* id, bool* trusted);
  sqlite3_stmt* prepare(const char* sql);
  // The result for SQLite's `rc`, noted as the last failure.
  int32_t fail(int rc);
  // fail() for a statement that could not be prepared.
  int32_t prepareFailed();
  int32_t noteFailure(int32_t result, std::string reason);
  static int busyHandler(void* self, int count) noexcept;
  // One round of the busy handler: false when the wait is over.
  bool waitWhileBusy(int count);

  std::string path_;
  bool readOnly_;
  int busyTimeoutMs_;
  bool durable_;
  bool inMemory_;
  unsigned fileMode_;
  unsigned folderMode_;
  sqlite3* db_ = nullptr;
  bool opened_ = false;
  bool missing_ = false;  // no file and none can be made: an empty hive
  sqlite3_file* file_ = nullptr;
  std::shared_ptr<const StoreHeader> mapping_;
  const unsigned char* header_ = nullptr;  // the file's header in mapping_, read-only
  int waitFd_ = -1;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point busySince_;
  std::vector<std::pair<const char*, sqlite3_stmt*>> statements_;

  bool cacheOn_;             // off for in-memory stores: nothing else writes them
  bool filling_ = false;     // in a read transaction whose results may be kept
  bool stampTaken_ = false;  // the transaction's stamp has been compared
  bool stamped_ = false;     // cacheStamp_ holds a stamp
  Stamp cacheStamp_{};
  int64_t cacheVersion_ = 0;  // the data version with cacheStamp_, when it says WAL
  size_t cacheBytes_ = 0;
  std::unordered_set<int64_t> keptKeys_;                     // ids of keys that exist
  std::unordered_map<std::string, int64_t> keptChildren_;    // parent id + folded name: child id, 0 none
  std::unordered_map<std::string, CachedValue> keptValues_;  // key id + folded name
  std::unordered_set<int64_t> completeKeys_;                 // keys that exist with every value kept
  std::unordered_map<int64_t, ChildScan> childScans_;        // by parent id
  uint64_t cacheGeneration_ = 0;                             // raised by every drop
  std::string probe_;                                        // the name a lookup of what is kept looks for
  Failure failure_;
};

// A name as the store keeps it (lone surrogates that stand for no byte become U+FFFD).
Text storedName(TextView name);
// Folded form of a name: vix::upper() as UTF-16 big-endian bytes, so that the byte order of
// SQLite's BLOB comparison is the code-unit order of the upper-cased names.
std::string foldedKey(TextView name);

}  // namespace vix::registry
