// The document types of the suite's applications: binds the extensions that the database
// records declare to the root starter in the classes root, removes those bindings again, and
// finds the application that opens a given document.
//
// For a record with the id ID, the display name NAME and an extension EXT (as declared, without
// the point) the classes root gets three default values, written in this order:
//   "Vix" + ID + EXT                       NAME + " " + EXT + " Datei"
//   "Vix" + ID + EXT + "\shell\open\command" "<base folder>VixStarter.exe" ID "%1"
//   "." + EXT                              "Vix" + ID + EXT
// Registry writes and deletions that fail are skipped: a user without the rights to change the
// classes root simply gets no bindings. Each binding is made on the desktop too (MIME type,
// desktop entry and default application of this user, DesktopDocumentTypes), and UNASSIGN
// removes those as well, so a file manager's double click reaches the root starter.
//
// Mended: an extension that is empty or holds "\", "/", a blank or a tab is neither bound nor
// claimed by AUTOLOAD: such a text would name a key somewhere else in the classes root (or the
// root itself), and no shell looks such an extension up. UNASSIGN deletes the key "." + EXT
// only while its default value still names our document type key, so a binding that another
// program (or a later record) has made since is left alone.
#pragma once

#include <functional>

#include "platform/runtime/Text.h"
#include "starter/flow/StarterWindows.h"
#include "suite/ombr/cls_DB.h"

namespace vix::starter {

class DocumentTypeBindings {
 public:
  // pDatabase is the opened application database, nullptr when the starter has none; it must
  // outlive this object.
  explicit DocumentTypeBindings(const cls_DB* pDatabase) : database_(pDatabase) {}

  // Binds every declared extension of every record, in record order, to the root starter in
  // pBasePath (the suite root, ending in a backslash).
  void ASSIGN(const Text& pBasePath);
  // Removes the bindings that ASSIGN makes, record by record.
  void UNASSIGN();
  // Finds the first record (in record order, its extensions in their order) whose extension
  // equals the document's, without regard to case. Found: pcId gets the record's id and
  // prParameters the document in double quotes (after the given parameters, or after "/LOAD "
  // when there were none); true. Not found: the error dialog, false. Without a database the
  // error dialog says so and the process ends.
  bool AUTOLOAD(const Text& pDocument, Text& prParameters, Text& pcId, StarterWindows& prWindows);

 private:
  using Visit = std::function<bool(const DBEntry& pEntry, const Text& pExtension)>;
  // Calls pVisit for each valid extension of each record until it answers false.
  void hWalk(const Visit& pVisit) const;

  const cls_DB* database_;
};

}  // namespace vix::starter
