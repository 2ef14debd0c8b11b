/*
 * Binds, unbinds and looks up document types from the database's records. hWalk visits each
 * record's ASSOCIATIONS list in index order and hands each usable extension to a callback that
 * ASSIGN, UNASSIGN or AUTOLOAD supplies. ASSIGN writes the classes-root values through the
 * registry store and mirrors each binding with DesktopDocumentTypes. UNASSIGN deletes through the
 * registry's deleter and looks at the extension key before it removes it. ASSIGN and UNASSIGN each
 * keep one DesktopDocumentTypes for the whole walk, so its MIME rebuild runs once, when it goes
 * out of scope at the end.
 */
#include "starter/check/DocumentTypeBindings.h"

#include <string>
#include <vector>

#include "corelib/cls_Registry.h"
#include "corelib/cls_StringURL.h"
#include "platform/registry/WinReg.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/DesktopDocumentTypes.h"

namespace vix::starter {

namespace {

// Builds the item number for the path "ASSOCIATIONS.<n>"; 3 gives "3".
Text hNumber(int32_t pNumber) {
  return fromUtf8(std::to_string(pNumber));
}

// An extension that names one key of its own below the classes root.
bool hBindable(const Text& pExtension) {
  // An empty text would make the key "." alone, and "a\b" would make ".a\b", a subkey of ".a".
  return !pExtension.empty() && pExtension.find_first_of(u"\\/ \t") == Text::npos;
}

Text hTypeKey(const DBEntry& pEntry, const Text& pExtension) {
  // With ID "ED" and extension "vxt" this gives "VixEDvxt".
  return u"Vix" + pEntry.ITEM(u"ID").toText() + pExtension;
}

// True when the default value of "." + pExtension still names pTypeKey. The key is opened
// without creating it, so looking leaves nothing behind.
bool hBindingNames(const Text& pExtension, const Text& pTypeKey) {
  namespace reg = vix::registry;
  reg::HKEY key = 0;
  // A missing extension key counts as not naming pTypeKey, so it is left alone.
  if (reg::regOpenKeyA(reg::kClassesRoot, toAnsi(u"." + pExtension), &key) != reg::kSuccess) return false;
  std::vector<uint8_t> buffer(1000);
  uint32_t size = static_cast<uint32_t>(buffer.size());
  uint32_t type = 0;
  // Any query that does not succeed counts as not naming pTypeKey.
  const bool read = reg::regQueryValueExA(key, "", &type, buffer.data(), &size) == reg::kSuccess;
  // The key is closed before the result is judged, so it is closed on every path once it was
  // opened.
  reg::regCloseKey(key);
  if (!read || type != reg::kRegSz || size == 0) return false;
  // The stored size counts the closing NUL, which size - 1 drops; the size == 0 test above keeps
  // that from wrapping around.
  const std::string_view stored(reinterpret_cast<const char*>(buffer.data()), size - 1);
  // Key names compare without regard to case, as the registry compares them.
  return upper(fromAnsi(stored)) == upper(pTypeKey);
}

}  // namespace

void DocumentTypeBindings::hWalk(const Visit& pVisit) const {
  // Without a database nothing is visited: ASSIGN and UNASSIGN do nothing and AUTOLOAD finds
  // nothing.
  if (database_ == nullptr) return;
  const int32_t count = database_->entrycount();
  // Records are addressed by their 1-based INDEX, from 1 up to entrycount.
  for (int32_t index = 1; index <= count; ++index) {
    const std::shared_ptr<DBEntry> entry = database_->Entry(u"INDEX", index);
    if (!entry || !entry->EXISTS(u"ASSOCIATIONS")) continue;
    const Variant group = entry->ITEM(u"ASSOCIATIONS");
    // Only an ASSOCIATIONS value that holds a DBList is walked; a plain value or any other object
    // skips the record.
    const auto list = group.isObject() ? std::dynamic_pointer_cast<DBList>(group.object()) : nullptr;
    if (!list) continue;
    for (int32_t n = 1; n <= list->Count(); ++n) {
      const Text extension = entry->ITEM(u"ASSOCIATIONS." + hNumber(n)).toText();
      if (!hBindable(extension)) continue;
      // A false answer ends the whole walk, not just this record.
      if (!pVisit(*entry, extension)) return;
    }
  }
}

void DocumentTypeBindings::ASSIGN(const Text& pBasePath) {
  cls_RegistryStore& store = REGISTRY().STORE();
  DesktopDocumentTypes desktop;
  std::string starter;
  // A base folder without a native place gets its bindings in the classes root only.
  trap("starter", [&] { starter = winpath::toNative(pBasePath + u"VixStarter.exe"); });
  hWalk([&](const DBEntry& pEntry, const Text& pExtension) {
    const Text id = pEntry.ITEM(u"ID").toText();
    const Text typeKey = hTypeKey(pEntry, pExtension);
    // The type key gets its name and open command before "." + EXT is pointed at it. For NAME "Vix
    // Text" and EXT "vxt" the name is "Vix Text vxt Datei".
    store.STRINGVAL(HKEY_CLASSES_ROOT, typeKey + u"\\",
                    pEntry.ITEM(u"INFO.NAME").toText() + u" " + pExtension + u" Datei");
    store.STRINGVAL(HKEY_CLASSES_ROOT, typeKey + u"\\shell\\open\\command\\",
                    u"\"" + pBasePath + u"VixStarter.exe\" " + id + u" \"%1\"");
    store.STRINGVAL(HKEY_CLASSES_ROOT, u"." + pExtension + u"\\", typeKey);
    desktop.bind(id, pEntry.ITEM(u"INFO.NAME").toText(), pExtension, starter);
    // The walk always goes on, so a later record that declares the same extension overwrites "." +
    // EXT.
    return true;
  });
}

void DocumentTypeBindings::UNASSIGN() {
  cls_RegistryDel& del = REGISTRY().DEL();
  DesktopDocumentTypes desktop;
  hWalk([&](const DBEntry& pEntry, const Text& pExtension) {
    const Text typeKey = hTypeKey(pEntry, pExtension);
    // The type key carries this record's id and extension, so it is deleted without a check.
    del.KEY(HKEY_CLASSES_ROOT, typeKey, false);
    if (hBindingNames(pExtension, typeKey)) del.KEY(HKEY_CLASSES_ROOT, u"." + pExtension, false);
    // DesktopDocumentTypes checks on its own whether its files and default still name this key.
    desktop.unbind(pEntry.ITEM(u"ID").toText(), pExtension);
    return true;
  });
}

bool DocumentTypeBindings::AUTOLOAD(const Text& pDocument, Text& prParameters, Text& pcId,
                                    StarterWindows& prWindows) {
  // Both sides are compared in upper case, so "VXT" and "vxt" match.
  const Text extension = upper(STRING().URL().POSTFIX(pDocument));
  if (database_ == nullptr) {
    prWindows.errorMessage(
        u"Die Vix Datenbank Unterstützung wurde nicht installiert, daher kann keine passende "
        u"Anwendung für die Datei '" +
        pDocument +
        u"' gesucht werden. Bitte installieren Sie die Vix Datenbank "
        u"Unterstützungsdateien!");
    // Should endProcess return, hWalk's own null check makes the search find nothing, and the
    // not-found dialog follows.
    prWindows.endProcess();
  }
  bool found = false;
  hWalk([&](const DBEntry& pEntry, const Text& pExtension) {
    // A non-matching extension keeps the walk going; the first match stops it, so the earliest
    // record wins.
    if (upper(pExtension) != extension) return true;
    pcId = pEntry.ITEM(u"ID").toText();
    found = true;
    return false;
  });
  if (!found) {
    prWindows.errorMessage(u"Es wurde kein Programm gefunden, mit dem die Datei '" + pDocument +
                           u"' geöffnet werden kann!");
    return false;
  }
  const Text quoted = u"\"" + pDocument + u"\"";
  // For the document C:\a.vxt, no parameters give /LOAD "C:\a.vxt", and "/X" gives /X "C:\a.vxt".
  prParameters = prParameters.empty() ? u"/LOAD " + quoted : trim(prParameters + u" " + quoted);
  return true;
}

}  // namespace vix::starter
