// A suite tree for the start center's tests and benchmarks: a temporary suite root named by
// MORVANE, a registry of its own, the application database written from record text, and the
// window made with an end and a program start that only record what they were asked.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/DialogHost.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/registry/Registry.h"
#include "platform/winpath/WinPath.h"
#include "startcenter/frm_AppMain.h"
#include "testing/TestFiles.h"

namespace vix::testing {
using namespace vix::startcenter;

// What the window asked to start.
struct StartRequest {
  std::string program;
  std::vector<Text> arguments;
};

class StartCenterSuite {
 public:
  static constexpr const char* kDatabase = "Apps/Starter/Resources/AppDB/AppDB.vix-db";

  StartCenterSuite() {
    for (const char* name : {"KEL_MORVANE", "MORVANE"}) ::unsetenv(name);
    std::filesystem::create_directories(folder_.at("registry"));
    ::setenv("VIX_REGISTRY_DIR", folder_.at("registry").c_str(), 1);
    registry::Registry::resetInstance();
    std::filesystem::create_directories(root());
    write("VixRoot.inf", "[VixSuite]\n");
    write("Apps/Starter/Resources/AppDB/AppDB.vix-dbh", "VIX-DBH 1\n[DATABASE]\nNAME=AppDB\n");
    ::setenv("MORVANE", root().c_str(), 1);
  }
  ~StartCenterSuite() {
    ::unsetenv("MORVANE");
    ::unsetenv("VIX_REGISTRY_DIR");
    registry::Registry::resetInstance();
  }
  StartCenterSuite(const StartCenterSuite&) = delete;
  StartCenterSuite& operator=(const StartCenterSuite&) = delete;

  std::string root() const { return folder_.at("suite"); }
  std::string at(const std::string& pRelative) const { return root() + "/" + pRelative; }
  // The suite root as the window sees it.
  Text winRoot() const { return winpath::toWindows(root()) + u"\\"; }
  // An empty folder outside the suite (for a database library that is not there).
  std::string emptyFolder() const {
    std::filesystem::create_directories(folder_.at("empty"));
    return folder_.at("empty");
  }

  void write(const std::string& pRelative, const std::string& pBytes) const {
    const std::filesystem::path path = at(pRelative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << pBytes;
  }
  // The database: its magic line, then the records as given.
  void database(const std::string& pRecords) const { write(kDatabase, "VIX-DB 1\n" + pRecords); }

 private:
  ScratchFolder folder_{"vix-startcenter"};
};

// The window on a suite, with its dialogs answered by a scripted host: every message is
// closed and logged.
class StartCenterWindow {
 public:
  explicit StartCenterWindow(const std::string& pLibraryFolder = VIX_BIN_DIR)
      : form([this] { ++ends; },
             [this](const std::string& pProgram, const std::vector<Text>& pArguments) {
               if (startFails) throw VixError(70, "", "Permission denied");
               starts.push_back({pProgram, pArguments});
             }),
        scope(host) {
    form.databaseLibrary = pLibraryFolder;
  }

  // The texts of the messages shown so far.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const forms::DialogLogEntry& entry : host.log()) {
      if (entry.form == QStringLiteral("frm_UIMessage"))
        out.push_back(entry.labels.join(" | ").toStdString());
    }
    return out;
  }

  int ends = 0;
  bool startFails = false;
  std::vector<StartRequest> starts;
  forms::ScriptedDialogHost host;
  frm_AppMain form;

 private:
  forms::DialogHostScope scope;
};

}  // namespace vix::testing
