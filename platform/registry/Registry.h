// The registry store that every program of the suite shares: one SQLite database for the user
// hive (HKCU) and one for the machine hive (HKLM; HKCR is HKLM\Software\Classes), behind calls
// shaped like the Win32 registry functions and answering their result codes.
//
// Decisions of this store:
// - Names of keys and values are Text, kept as given (case-preserving) and compared through a
//   folded column made with vix::upper(), our fixed one-to-one case mapping; SQLite's NOCASE is
//   never used because it folds only ASCII. Enumeration runs in the order of the folded names
//   (UTF-16 code units), index by index. A key name holds at most 255 characters, a value name
//   at most 16383; a key path has no empty component except that one trailing backslash is
//   ignored (anything else answers kBadPathname).
// - Data are bytes as the ANSI calls see them. REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ hold
//   Windows-1252 bytes with their terminating NUL(s), exactly what RegQueryValueExA hands back;
//   the stored type is never checked against the bytes. The Text helpers below (stringData,
//   dataText, ...) convert at that boundary, so vixreg and .reg files see real characters.
// - Every write is one committed transaction (BEGIN IMMEDIATE, default rollback journal,
//   synchronous=FULL), so another process sees it with its next call. A store that stays locked
//   longer than the busy timeout answers kBusy; nothing waits without a bound. Writers that find
//   another process waiting step aside for a moment after their commit, so two busy writers take
//   turns instead of one of them running into the timeout (a waiter says so with a shared flock
//   on the file "<store>-wait" beside the database).
// - Reads write nothing: no store file, table, journal or "<store>-wait" file is made by a read,
//   and a create-open of a key that exists takes only the shared lock of a read. A connection
//   keeps what its reads found (and did not find) and answers the same read again without
//   touching SQLite while the store's header shows no commit since (any process's commit changes
//   it in the rollback journal); in WAL mode, set in the file by another program, SQLite's data
//   version tells instead, and the next write that has the file to itself goes back to the
//   rollback journal.
// - The machine store is opened read-only when its file or folder is not writable for this
//   process: access(W_OK) says so, or the file or folder carries no write permission bit at all
//   (mode bits are checked explicitly, so "chmod a-w" works for root too), or the options ask for
//   it. A machine store that is missing and cannot be made is an empty hive. Either way writes
//   answer kAccessDenied; there is never a fallback to a user-writable file.
// - A write that was cut off (a writer killed mid-commit, a power cut) leaves its hot journal,
//   which SQLite puts back on the next read of a connection that may write the store; so the
//   store's owner (root for the machine store) finishes it with its next call of any kind. A
//   connection that may only read cannot, and answers kUnfinishedWrite until then: message()
//   names the file and the command that finishes it.
// - A hive root cannot be deleted (kAccessDenied); in the machine store that covers "Software"
//   and "Software\Classes" too, because the classes hive lives there.
// - A handle of a key that was deleted (by this or another process) answers kKeyDeleted.
// - After fork() a child must not share its parent's SQLite connections: a Registry notices the
//   changed process id and opens its own connections (the parent's ones are left alone).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Text.h"

namespace vix::registry {

using HKEY = uint32_t;
inline constexpr HKEY kClassesRoot = 0x80000000u;
inline constexpr HKEY kCurrentUser = 0x80000001u;
inline constexpr HKEY kLocalMachine = 0x80000002u;

// Result codes (Win32 numbers).
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kFileNotFound = 2;
inline constexpr int32_t kAccessDenied = 5;
inline constexpr int32_t kInvalidHandle = 6;
inline constexpr int32_t kOutOfMemory = 14;
inline constexpr int32_t kInvalidParameter = 87;
inline constexpr int32_t kDiskFull = 112;
inline constexpr int32_t kBadPathname = 161;
inline constexpr int32_t kBusy = 170;
inline constexpr int32_t kMoreData = 234;
inline constexpr int32_t kNoMoreItems = 259;
inline constexpr int32_t kBadDb = 1009;  // the store file is damaged or of a newer schema
inline constexpr int32_t kKeyDeleted = 1018;
inline constexpr int32_t kRegistryIoFailed = 1016;  // the store could not be read or written
// Ours (the customer bit of Win32 codes): the store holds a write that was cut off (a hot
// journal), which only a connection that may write the store can finish.
inline constexpr int32_t kUnfinishedWrite = 0x20000001;

// Value types.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;
inline constexpr uint32_t kRegQword = 11;

inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxValueNameLength = 16383;

struct StoreOptions {
  std::string userFile;     // native path of the user database
  std::string machineFile;  // native path of the machine database
  bool machineReadOnly = false;
  // A missing machine folder is made only when this is set (VIX_REGISTRY_DIR, or root for the
  // default /var/lib/vix/registry/); otherwise a missing machine store stays an empty hive.
  bool createMachineFolder = true;
  int busyTimeoutMs = 2000;
  // Off only for throw-away stores (fuzzing, filling a benchmark store): synchronous=OFF.
  bool durable = true;
  // Both hives in private in-memory databases (fuzzing); the files are ignored.
  bool inMemory = false;

  // Why there is no user store (no home folder to keep it in): every call on the user hive is
  // then refused (kAccessDenied), and the text is said once on standard error.
  std::string userRefusal{};

  // VIX_REGISTRY_DIR (user.db and machine.db in it), else $XDG_CONFIG_HOME/vix/registry/user.db
  // and /var/lib/vix/registry/machine.db. XDG_CONFIG_HOME counts only as an absolute path; in
  // its place ~/.config, the home being an absolute HOME, else the one the password database
  // gives (never a folder that users share, such as /tmp); with neither, userRefusal says so.
  static StoreOptions fromEnvironment();
};

class Database;

struct ValueEntry {
  Text name;
  uint32_t type = 0;
  std::string data;
};

class Registry {
 public:
  explicit Registry(StoreOptions options);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The process's registry, made from the environment on first use.
  static Registry& instance();
  // Forgets the process's registry so that the next instance() reads the environment again
  // (tests that switch VIX_REGISTRY_DIR). Open handles of the old one become invalid.
  static void resetInstance();

  // RegCreateKey: opens the key, creating every missing level in one transaction.
  int32_t createKey(HKEY key, TextView subKey, HKEY* result);
  // RegOpenKey: opens an existing key (kFileNotFound otherwise).
  int32_t openKey(HKEY key, TextView subKey, HKEY* result);
  int32_t closeKey(HKEY key);

  // RegQueryValueEx. `data` may be null to ask for the size; *size is in/out: the buffer size on
  // entry, the stored size on return (also with kMoreData, when the buffer is too small).
  int32_t queryValue(HKEY key, TextView name, uint32_t* type, uint8_t* data, uint32_t* size);
  // The whole value at once.
  int32_t queryValue(HKEY key, TextView name, uint32_t* type, std::string* data);
  int32_t setValue(HKEY key, TextView name, uint32_t type, std::string_view data);
  int32_t deleteValue(HKEY key, TextView name);

  // RegEnumKeyEx / RegEnumValue by index in folded-name order; kNoMoreItems past the end.
  int32_t enumKey(HKEY key, uint32_t index, Text* name);
  int32_t enumValue(HKEY key, uint32_t index, Text* name, uint32_t* type = nullptr,
                    std::string* data = nullptr);

  // RegDeleteKey: the key must exist and have no sub-keys; an empty subKey names `key` itself.
  int32_t deleteKey(HKEY key, TextView subKey);
  // The key with everything below it, in one transaction (vixreg delete, "[-key]").
  int32_t deleteTree(HKEY key, TextView subKey);

  // Every sub-key name or value of a key in enumeration order, in one read each (export, query).
  int32_t listKeys(HKEY key, std::vector<Text>* names);
  int32_t listValues(HKEY key, std::vector<ValueEntry>* values);

  // Why a write under `key` (a hive or an open key) is denied, naming the store and its folder,
  // or empty when nothing stands in the way that the store's files show.
  std::string denial(HKEY key);
  // The words for `code` as a call of this registry answered it: resultMessage(), and for a
  // failure of a store file, the file and the reason its last such failure had (SQLite's and
  // the system's words; for a write that was cut off, what finishes it).
  std::string message(int32_t code);

 private:
  struct Resolved;
  struct Handle {
    int scope;   // 0 user, 1 machine
    int64_t id;  // key row
  };
  int32_t resolve(HKEY key, bool create, Resolved* out);
  int32_t openOrCreate(HKEY key, TextView subKey, bool create, HKEY* result);
  int32_t deleteImpl(HKEY key, TextView subKey, bool tree);
  Database* database(int scope);
  void checkProcess();

  StoreOptions options_;
  std::unique_ptr<Database> databases_[2];
  long pid_;
  uint64_t forks_ = 0;  // the process's fork count when pid_ was taken
  std::mutex mutex_;
  std::map<HKEY, Handle> handles_;
  HKEY nextHandle_ = 0x100;
  bool refusalSaid_ = false;
};

// Conversions between Text and the stored bytes of the string types.
std::string stringData(TextView text);                        // ANSI bytes and one NUL
Text dataText(std::string_view data);                         // up to the first NUL
std::string multiStringData(const std::vector<Text>& parts);  // each with its NUL, one NUL more
std::vector<Text> dataMultiString(std::string_view data);     // the strings before the empty one
std::string dwordData(uint32_t value);
std::string qwordData(uint64_t value);

// Result code as text for messages ("The system cannot find the file specified.").
std::string resultMessage(int32_t code);

}  // namespace vix::registry
