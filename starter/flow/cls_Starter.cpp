/*
 * Implements the starter object and its start-up flow. The settings, parameters and tools are made
 * on first use. RUN reads the settings and picks the road from the program name and the raw
 * command line. X records the start, reads the command, shows the splash and then either carries
 * out a command or launches an application. Every dialog, wait and process end goes through the
 * StarterWindows passed to the constructor, and most steps run inside trap, so a failing step does
 * not stop the flow.
 */
#include "starter/flow/cls_Starter.h"

#include <cmath>
#include <cstdio>

#include "corelib/cls_Registry.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/SupportLibrary.h"
#include "platform/winpath/WinPath.h"
#include "starter/check/DocumentTypeBindings.h"
#include "starter/check/InstallationCheck.h"
#include "starter/flow/BaseFolder.h"
#include "starter/flow/CommandLineScanner.h"
#include "starter/flow/HelpText.h"
#include "starter/flow/RootHandOver.h"
#include "starter/flow/StarterTime.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/update/UpdateChecker.h"

namespace vix::starter {

namespace {

constexpr const char16_t* kStarterKey = u"Software\\Morvane\\Tools\\Starter\\";

}  // namespace

cls_Starter::cls_Starter(StarterTraits pTraits, StarterWindows& prWindows, StarterSplash* pSplash)
    : traits_(pTraits), windows_(prWindows), splash_(pSplash) {}

// Made on the first call; every later call of this accessor returns the same object.
cls_StarterTools& cls_Starter::TOOLS() {
  if (!tools_) tools_ = std::make_shared<cls_StarterTools>();
  return *tools_;
}

cls_StarterSettings& cls_Starter::SETTINGS() {
  if (!settings_) settings_ = std::make_shared<cls_StarterSettings>();
  return *settings_;
}

cls_PropertyList& cls_Starter::PARAMETERS() {
  if (!parameters_) parameters_ = std::make_shared<cls_PropertyList>();
  return *parameters_;
}

cls_Starter::Road cls_Starter::RUN(const Text& pProgramName) {
  // Runs first, so UPDATECHECKLAST holds the stored time before any check uses it.
  SETTINGS().READ();
  CommandLineScanner::scan(programCommandLine, PARAMETERS());
  const Text name = upper(pProgramName);
  // Only these two names take the hand-over road; PRESTARTER never returns, so the checks below
  // run only under other names.
  if (name == u"VIXSTARTER" || name == u"VIXSTARTER.EXE") {
    RootHandOver(programCommandLine, STRING().URL().PATHNORM(winpath::toWindows(programFolder())), windows_)
        .PRESTARTER();
  }
  // Both options are searched on the raw command line, and the base folder is not looked for on
  // the installer road.
  if (CommandLineScanner::contains(programCommandLine, u"-INSTALLER") ||
      CommandLineScanner::contains(programCommandLine, u"-SYNC")) {
    return Road::installer;
  }
  BaseFolder(programCommandLine, &windows_).GETBASEPATH(true, true);
  if (CommandLineScanner::contains(programCommandLine, u"NIXTAL")) gNixtal = true;
  if (CommandLineScanner::contains(programCommandLine, u"-SILENT") ||
      CommandLineScanner::contains(programCommandLine, u"-QUIET")) {
    SILENT = true;
  }
  return Road::mainFlow;
}

void cls_Starter::hRecordStart() {
  // Reset first, so UPDATEMODE is 0 unless this start follows closely on the last one. A failed
  // read or an unparsable date leaves seconds at 0, and the mode then stays 0.
  UPDATEMODE = 0;
  double seconds = 0;
  trap("starter", [&] {
    const Text last = REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, Text(kStarterKey) + u"LastStart",
                                                  u"2009-01-01 10:00:00", 1000);
    // Both times are whole seconds; rounding keeps "exactly 1" and "exactly 300" exact.
    if (const auto date = parseDate(last)) seconds = std::round((starterNow() - *date) * 24 * 60 * 60);
  });
  // For example, a start 120 seconds after the last one, with command line "APP1" and no
  // FORCECHECK, gives -1. An empty command line, "SELECT", or a gap of exactly 1 or exactly 300
  // seconds keeps 0.
  if (seconds > 1 && seconds < 300 && !programCommandLine.empty() && programCommandLine != u"SELECT" &&
      !PARAMETERS().EXISTS(u"FORCECHECK")) {
    UPDATEMODE = -1;
  }
  // Stored only after the comparison, so the next start measures from this one. Each store is
  // trapped on its own, so a failed LastStart write still lets LastExec be written.
  trap("starter", [&] {
    REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, Text(kStarterKey) + u"LastStart",
                                 starterStamp(starterNow()));
  });
  trap("starter", [&] {
    REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, Text(kStarterKey) + u"LastExec", programCommandLine);
  });
}

std::vector<Text> cls_Starter::hChooserLines() {
  std::vector<Text> lines;
  // Gives one line per INDEX entry from 1 to count, each as the name, then 255 spaces, then the
  // ID. An entry that fails or is missing is skipped alone, because each entry has its own trap.
  if (database_) {
    const int32_t count = database_->entrycount();
    for (int32_t i = 1; i <= count; ++i) {
      trap("starter", [&] {
        const auto record = database_->Entry(u"INDEX", i);
        if (record) {
          lines.push_back(record->ITEM(u"INFO.NAME").toText() + Text(255, u' ') +
                          record->ITEM(u"ID").toText());
        }
      });
    }
    return lines;
  }
  // Without the database, the lines are the folder names under Apps, leaving out empty names and
  // names that begin with an underscore.
  trap("starter", [&] {
    const std::vector<Text> folders = FILETOOL().CONTENT(u"Apps\\*.*", true, false, true);
    for (size_t i = 1; i < folders.size(); ++i) {
      const Text name = STRING().URL().PATHPURE(STRING().URL().PATHLAST(folders[i]));
      if (!name.empty() && name[0] != u'_') lines.push_back(name);
    }
  });
  return lines;
}

void cls_Starter::X() {
  hRecordStart();

  // Passed by reference, so the command can override the mode that hRecordStart set, including its
  // -1.
  int32_t updateMode = UPDATEMODE;
  const StarterCommand::Result read = StarterCommand::read(programCommandLine, updateMode);
  UPDATEMODE = updateMode;
  // Only the dialog is trapped, so help and an unknown option end the process even when the dialog
  // fails.
  if (read.outcome == StarterCommand::Outcome::help) {
    trap("starter", [&] { HELP(); });
    windows_.endProcess();
  }
  if (read.outcome == StarterCommand::Outcome::unknownOption) {
    trap("starter", [&] { windows_.errorMessage(StarterCommand::unknownMessage(read.option)); });
    windows_.endProcess();
  }
  StartRequest request = read.request;

  // Modes 1 and 3 run the update check before the splash window shows.
  if (UPDATEMODE == 1 || UPDATEMODE == 3) trap("starter", [&] { UPDATECHECK(); });

  if (!SILENT && splash_) {
    trap("starter", [&] { splash_->showWindow(); });
    // Lets events run once, so the splash is painted before the longer steps.
    windows_.doEvents();
  }

  const Text command = upper(request.id);
  // In VixStarterAlt, UPDATENOW falls through to the last branch and is taken as an application
  // ID.
  if (command == u"UPDATENOW" && traits_.knowsUpdateNow()) {
    trap("starter", [&] { UPDATECHECK(); });
    windows_.endProcess();
  }
  if (command == u"ASSIGN" || command == u"UNASSIGN") {
    // Opened first, so the bindings see the database; they get null when it cannot be opened.
    APPDB();
    trap("starter", [&] {
      DocumentTypeBindings types(database_.get());
      if (command == u"ASSIGN") {
        types.ASSIGN(gBasePath);
      } else {
        types.UNASSIGN();
      }
    });
    windows_.endProcess();
  }
  if (command == u"UPDATE") {
    SHOWAPP(u"Updates werden installiert");
    trap("starter", [&] { SYSTEMUPDATE(); });
    windows_.wait(0.5);
    windows_.endProcess();
  }
  if (command == u"AUTOLOAD") {
    trap("starter", [&] { SYSTEMUPDATE(); });
    APPDB();
    SHOWAPP(u"Datei wird geöffnet");
    trap("starter", [&] { SYSTEMUPDATE(); });
    Text id;
    // A false result is the one path where X returns instead of ending the process.
    if (!DocumentTypeBindings(database_.get()).AUTOLOAD(request.document, request.parameters, id, windows_))
      return;
    request.id = id;
  } else if (command == u"SELECT") {
    SHOWAPP(u"(Programm wird ausgewählt)");
    trap("starter", [&] { SYSTEMUPDATE(); });
    APPDB();
    StarterWindows::AppChoice choice;
    // The chooser opens with the command line's parameter. After it closes, its selection,
    // parameter and link replace those of the request.
    choice.parameter = request.parameters;
    trap("starter", [&] { windows_.appSelect(hChooserLines(), choice); });
    request.link = choice.link;
    request.parameters = choice.parameter;
    request.id = choice.selection;
    SHOWAPP(request.id);
  } else {
    SHOWAPP(request.id);
    trap("starter", [&] { SYSTEMUPDATE(); });
    APPDB();
  }
  AppLaunch(*this, windows_, runner_).launch(std::move(request));
}

bool cls_Starter::UPDATECHECK() {
  return trapOr("starter", false, [&] {
    // Taken from the windows only when the setters did not supply them, and kept for later checks.
    // If either one is null, the check does not run and gives false. Any error inside gives false
    // as well.
    if (!progress_) progress_ = windows_.progress();
    if (!downloader_) downloader_ = windows_.downloader(*this);
    if (!progress_ || !downloader_) {
      std::fprintf(stderr, "VixStarter: no update check: its download window cannot be shown\n");
      return false;
    }
    return UpdateChecker(*this, windows_, *downloader_, *progress_).UPDATECHECK();
  });
}

void cls_Starter::SYSTEMUPDATE() {
  trap("starter", [&] { InstallationCheck(*this, windows_).SYSTEMUPDATE(); });
}

void cls_Starter::QUITSERVICES() {
  // Runs at most once per process. The flag is set even when the registry write failed, so a
  // failed write is never repeated.
  if (quitRequested_ || traits_.alt()) return;
  trap("starter", [&] {
    REGISTRY().STORE().STRINGVAL(HKEY_CURRENT_USER, u"Software\\Morvane\\Config\\QuitNow",
                                 starterStamp(starterNow()));
  });
  quitRequested_ = true;
  SHOWACTION(u"Beende Hintergrunddienste");
  windows_.wait(8);
}

void cls_Starter::SHOWAPP(const Text& pT) {
  // Unlike hStatusLine, this sets the line without letting events run.
  if (SILENT || !splash_) return;
  trap("starter", [&] { splash_->setLine(StarterSplash::Line::app, pT); });
}

void cls_Starter::hStatusLine(StarterSplash::Line pLine, const Text& pT) {
  if (SILENT || !splash_) return;
  bool changed = false;
  trap("starter", [&] {
    // Comparing first means unchanged text costs no doEvents. changed becomes true only when
    // setLine did not throw.
    if (splash_->line(pLine) != pT) {
      splash_->setLine(pLine, pT);
      changed = true;
    }
  });
  if (changed) windows_.doEvents();
}

void cls_Starter::SHOWACTION(const Text& pT) {
  hStatusLine(StarterSplash::Line::action, pT);
}

void cls_Starter::SHOWFILE(const Text& pT) {
  hStatusLine(StarterSplash::Line::file, pT);
}

void cls_Starter::STARTDELAY(int32_t pDelay) {
  // For example, pDelay 3 shows 3, 2 and 1, with a one-second wait after each. Under SILENT the
  // line stays hidden but the waits still run; pDelay 0 or below does not wait at all.
  for (int32_t n = pDelay; n >= 1; --n) {
    SHOWACTION(u"Warte " + fromUtf8(std::to_string(n)) + u" Sekunden...");
    windows_.wait(1);
  }
}

void cls_Starter::HELP() {
  windows_.text(HelpText::build(), u"Info:");
}

void cls_Starter::APPDB() {
  // Cleared first, so a failed create or open leaves null rather than the previous object.
  database_.reset();
  try {
    auto database = cls_DB::create(databaseLibraryFolder);
    if (database->DBOPEN(u"Apps\\Starter\\Resources\\AppDB\\AppDB.vix-db",
                         u"Apps\\Starter\\Resources\\AppDB\\AppDB.vix-dbh", false)) {
      database_ = std::move(database);
    }
  } catch (const VixError&) {
    // errors inside are ignored: the starter works without the database
  }
}

}  // namespace vix::starter
