// The document types on a freedesktop desktop, beside the classes root: a file manager asks
// shared-mime-info for a document's type and mimeapps.list for the program that opens it.
//
// For a document type key K ("Vix" + ID + EXT) this writes, with id and extension in lower case
// in the names (the classes root does not tell "VXN" from "vxn"):
//   <data home>/mime/packages/vix.<ext>.xml          the type application/x-vix-<ext>, glob *.<ext>
//   <data home>/applications/vix.<id>.<ext>.desktop  starts the root starter with ID and the document
//   <config home>/mimeapps.list                      [Default Applications] that entry for the type
// The type's file and its default are per extension, as the classes root's "." + EXT is: the
// later record that claims an extension owns them. Each file carries K, and unbinding removes a
// file or the default only while it still names K, so a type that someone else (or a later
// record) has taken since is left alone; nothing else in mimeapps.list is touched. Ids and
// extensions outside letters, digits, "_" and "-" get no desktop binding (no safe file name or
// type name). Failures are skipped, as they are in the classes root; the MIME database is
// rebuilt with update-mime-database once at the end, when its folder changed.
#pragma once

#include <string>

#include "platform/runtime/Text.h"

namespace vix::starter {

class DesktopDocumentTypes {
 public:
  // Native folders; the defaults are this user's XDG data and configuration folders.
  DesktopDocumentTypes();
  DesktopDocumentTypes(std::string pDataHome, std::string pConfigHome);
  // Runs update-mime-database when the MIME packages changed.
  ~DesktopDocumentTypes();
  DesktopDocumentTypes(const DesktopDocumentTypes&) = delete;
  DesktopDocumentTypes& operator=(const DesktopDocumentTypes&) = delete;

  // pStarter is the native path of the root starter.
  void bind(const Text& pId, const Text& pName, const Text& pExtension, const std::string& pStarter);
  void unbind(const Text& pId, const Text& pExtension);

  // True for a text that may name a desktop binding.
  static bool bindable(const Text& pPart);
  // The MIME type and the desktop entry's file name for an extension and an id.
  static std::string mimeType(const Text& pExtension);
  static std::string entryName(const Text& pId, const Text& pExtension);

 private:
  std::string packagePath(const Text& pExtension) const;
  std::string entryPath(const Text& pId, const Text& pExtension) const;
  std::string mimeappsPath() const;

  std::string dataHome_;
  std::string configHome_;
  bool mimeChanged_ = false;
};

}  // namespace vix::starter
