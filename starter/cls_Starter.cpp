#include "starter/cls_Starter.h"

#include "corelib/cls_StringURL.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/SupportLibrary.h"
#include "platform/winpath/WinPath.h"
#include "starter/cls_BasePath.h"
#include "starter/cls_CommandScanner.h"
#include "starter/cls_HandOver.h"
#include "starter/cls_HelpText.h"
#include "starter/mdl_Startup.h"

namespace vix {

cls_Starter::cls_Starter(StarterTraits pTraits, tmp_StarterWindows& prWindows)
    : traits_(pTraits), windows_(prWindows) {}

cls_PropertyList& cls_Starter::PARAMETERS() {
  if (!parameters_) parameters_ = std::make_shared<cls_PropertyList>();
  return *parameters_;
}

cls_Starter::Road cls_Starter::RUN(const Text& pProgramName) {
  cls_CommandScanner::SCAN(gCommandLine, PARAMETERS());
  const Text name = upper(pProgramName);
  if (name == u"VIXSTARTER" || name == u"VIXSTARTER.EXE") {
    cls_HandOver(gCommandLine, STRING().URL().PATHNORM(winpath::toWindows(programFolder())), windows_)
        .PRESTARTER();
  }
  if (cls_CommandScanner::CONTAINS(gCommandLine, u"-INSTALLER") ||
      cls_CommandScanner::CONTAINS(gCommandLine, u"-SYNC")) {
    return Road::installer;
  }
  cls_BasePath(gCommandLine, &windows_).GETBASEPATH(true, true);
  if (cls_CommandScanner::CONTAINS(gCommandLine, u"NIXTAL")) gNixtal = true;
  if (cls_CommandScanner::CONTAINS(gCommandLine, u"-SILENT") ||
      cls_CommandScanner::CONTAINS(gCommandLine, u"-QUIET")) {
    SILENT = true;
  }
  return Road::mainFlow;
}

void cls_Starter::HELP() {
  windows_.TEXT(cls_HelpText::BUILD(), u"Info:");
}

void cls_Starter::APPDB() {
  database_.reset();
  try {
    auto database = cls_DB::CREATE(databaseLibraryFolder);
    if (database->DBOPEN(u"Apps\\Starter\\Resources\\AppDB\\AppDB.vix-db",
                         u"Apps\\Starter\\Resources\\AppDB\\AppDB.vix-dbh", false)) {
      database_ = std::move(database);
    }
  } catch (const VixError&) {
    // errors inside are ignored: the starter works without the database
  }
}

}  // namespace vix
