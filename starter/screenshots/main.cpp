// Renders the starter's own windows offscreen to PNG files, from the real forms, beside the
// dialogs' pictures: vix_starter_screenshots <folder>.
#include <stdlib.h>

#include <QDir>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Pump.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/StarterVariant.h"
#include "starter/flow/cls_Starter.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/installer/InstallerMachine.h"
#include "starter/installer/frm_AppInstaller.h"
#include "starter/windows/ProgramWindows.h"
#include "starter/windows/frm_AppAdmin.h"
#include "starter/windows/frm_AppSelect.h"
#include "starter/windows/frm_AppStarter.h"
#include "starter/windows/frm_AppUpdateNeeded.h"
#include "suite/ombr/cls_DB.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Screenshots.h"

using namespace vix;

using namespace vix::starter;

namespace {

// A fresh folder below the system's temporary folder (a splash's suite root, the installer's
// two trees), removed with the object.
class TreeFolder {
 public:
  explicit TreeFolder(const std::string& pPrefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (pPrefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for the installer's trees");
    path_ = std::filesystem::canonical(pattern).string();
  }
  TreeFolder(const TreeFolder&) = delete;
  TreeFolder& operator=(const TreeFolder&) = delete;
  ~TreeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& pRelative) const { return path_ + "/" + pRelative; }

 private:
  std::string path_;
};

// The splash window as the example suite shows it: its logo animation from a small suite
// root, a few frames in.
bool splash(const QString& pFolder, const QString& pName) {
  namespace fs = std::filesystem;
  TreeFolder root("vix-splash-shot");
  const fs::path logo = fs::path(root.path()) / "Libs/Shared/resources/ani/vixlogo_grey.gif";
  std::error_code failed;
  fs::create_directories(logo.parent_path(), failed);
  fs::copy_file(VIX_EXAMPLE_LOGO, logo, failed);
  if (failed) {
    std::fprintf(stderr, "vix_starter_screenshots: no logo at %s\n", VIX_EXAMPLE_LOGO);
    return false;
  }
  gBasePath = winpath::toWindows(root.path()) + u"\\";
  frm_AppStarter form(StarterTraits{}, [] {});
  form.showWindow();
  waitFor(std::chrono::milliseconds(600));
  const bool ok = forms::saveFormPicture(form, pFolder, pName);
  form.unload();
  gBasePath.clear();
  return ok;
}

// The chooser with the example suite's own applications, read from its database as the
// starter reads them: each line the name, 255 blanks and the id.
bool chooser(const QString& pFolder, const QString& pName) {
  auto database = cls_DB::create(VIX_BIN_DIR);
  const Text records = winpath::toWindows(VIX_SOURCE_DIR "/examples/suite/Apps/Starter/Resources/AppDB");
  if (!database->DBOPEN(records + u"\\AppDB.vix-db", records + u"\\AppDB.vix-dbh", false)) {
    std::fprintf(stderr, "vix_starter_screenshots: the example suite's database does not open\n");
    return false;
  }
  frm_AppSelect form([] {});
  form.PARAMETER = u"-WAIT";
  form.LINK = true;
  const Text blanks(255, u' ');
  for (int32_t i = 1; i <= database->entrycount(); ++i) {
    if (const auto record = database->Entry(u"INDEX", i)) {
      form.lst_App->addItem(
          toQString(record->ITEM(u"INFO.NAME").toText() + blanks + record->ITEM(u"ID").toText()));
    }
  }
  form.load();
  form.lst_App->setListIndex(std::min(2, form.lst_App->listCount() - 1));
  return forms::saveFormPicture(form, pFolder, pName);
}

// The pending-actions window, once with nothing but updates (the short window) and once with
// warnings (the in-use area shown).
bool updateNeeded(const QString& pFolder, const QString& pName, bool pWarnings) {
  frm_AppUpdateNeeded form;
  form.ACTIONS = {u"COPY/Libs\\Shared\\bin\\vixshared.dll/C:\\Windows\\SysWOW64\\vixshared.dll",
                  u"REGISTER/Libs\\Grid\\bin\\kelgrid.ocx/C:\\Windows\\SysWOW64\\kelgrid.ocx",
                  u"INSTALL/Libs\\Runtime\\bin\\vix_core_rt.msi",
                  u"REGISTRY/Libs\\Shared\\bin\\settings.vbl"};
  if (pWarnings) {
    form.ACTIONS[1] =
        u"ERROR/C:\\Windows\\SysWOW64\\kelgrid.ocx/Die Datei ist derzeit in Verwendung oder schreibgeschützt "
        u"und kann nicht aktualisiert werden!";
  }
  form.load();
  return forms::saveFormPicture(form, pFolder, pName);
}

bool admin(const QString& pFolder, const QString& pName) {
  frm_AppAdmin form([] {});
  return forms::saveFormPicture(form, pFolder, pName);
}

// The installer window between two small trees, every row checked: one application to install,
// one installed, one to update, one only in the target, and the other rows.
bool installer(const QString& pFolder, const QString& pName, StarterTraits pTraits) {
  namespace fs = std::filesystem;
  TreeFolder trees("vix-installer-shot");
  ::setenv("VIX_REGISTRY_DIR", trees.path().c_str(), 1);
  const auto file = [&](const std::string& pPath, int pHoursOld) {
    fs::create_directories(fs::path(trees.at(pPath)).parent_path());
    std::ofstream(trees.at(pPath)) << pPath;
    fs::last_write_time(trees.at(pPath), fs::file_time_type::clock::now() - std::chrono::hours(pHoursOld));
  };
  for (const char* path : {"Adressbuch/Bin/Adressbuch.exe", "Kalender/Bin/Kalender.exe",
                           "Notizen/Bin/Notizen.exe", "Starter/Bin/VixStarter-1.exe"}) {
    file(std::string("Quelle/Apps/") + path, 1);
  }
  file("Quelle/Redist/runtime.msi", 1);
  file("Quelle/VixStarter.exe", 1);
  file("Morvane/Apps/Kalender/Bin/Kalender.exe", 1);
  file("Morvane/Apps/Notizen/Bin/Notizen.exe", 30);
  file("Morvane/Apps/Zeiterfassung/Bin/Zeit.exe", 1);
  programCommandLine = u"-INSTALLER -SOURCE \"" + winpath::toWindows(trees.at("Quelle")) + u"\" -TARGET \"" +
                       winpath::toWindows(trees.at("Morvane")) + u"\"";
  ProgramWindows windows;
  cls_Starter starter(pTraits, windows);
  CommandLineScanner::scan(programCommandLine, starter.PARAMETERS());
  InstallerMachine system;
  frm_AppInstaller form(starter, system);
  form.load();
  for (int tick = 0; tick < 100 && form.tmr_Check->isEnabled(); ++tick) form.tmr_Check_Timer();
  const bool saved = forms::saveFormPicture(form, pFolder, pName);
  ::unsetenv("VIX_REGISTRY_DIR");
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_starter_screenshots", [](const QString& folder) {
    bool ok = true;
    ok &= splash(folder, "starter-splash");
    ok &= chooser(folder, "starter-chooser");
    ok &= updateNeeded(folder, "starter-update-needed", false);
    ok &= updateNeeded(folder, "starter-update-needed-warnings", true);
    ok &= admin(folder, "starter-admin");
    ok &= installer(folder, "starter-installer", StarterTraits{});
    ok &= installer(folder, "starter-installer-alt", StarterTraits{StarterVariant::alt});
    return ok;
  });
}
