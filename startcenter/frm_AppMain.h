// The start center's one window: the suite's installed applications as an icon grid, one
// category at a time, read from the application database below the suite root; a click on an
// icon starts the application's newest executable.
//
// Decisions of this implementation:
// - The database class is libvixombr.so, looked for in databaseLibrary (native; empty: along the
//   library search path) and, when it is not there, in the starter's folder
//   "Apps\Starter\Bin\" below the suite root, where the suite installs it (a start through the
//   starter runs a cache copy of this program, beside which no library lies). A database
//   whose class cannot be made counts as one that failed to open.
// - The database comes with the suite's updates, so its paths are checked: a START.FOLDER (or
//   the id standing in for it), a START.PATTERN or an INFO.ICON holding "\", "/", ":" or
//   naming ".." starts nothing and shows no icon (a folder may end in one "\"). A pattern may
//   hold the wildcards "*" and "?".
// - START.PARAMETERS is split into arguments by the Windows rules and the program started
//   with that argument vector, never through a shell; the current folder is left as it is.
// - A start that fails (the file may not be executed, or vanished) shows the same message as
//   a program that is not there; the window stays open.
// - The first tab, "Favoriten", is selected when the window opens.
// - Records of an unopened database: none, the grid stays empty.
#pragma once

#include <QFrame>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/Timer.h"
#include "platform/runtime/Text.h"
#include "startcenter/SuiteSettings.h"
#include "suite/controls/ctl_Button.h"
#include "suite/controls/ctl_MultiState.h"
#include "suite/controls/ctl_Title.h"
#include "suite/controls/ctl_VixAppScreen.h"
#include "suite/vixui/ctl_UICommandbar.h"

namespace vix {
class cls_DB;
class DBEntry;
}  // namespace vix

namespace vix::startcenter {

class frm_AppMain : public forms::Form {
  Q_OBJECT

 public:
  // Starts the program at a native path with its arguments; raises VixError when nothing starts.
  using ProgramStart = std::function<void(const std::string& pProgram, const std::vector<Text>& pArguments)>;

  // pEnd ends the program (default: the core's orderly shutdown, then the process ends at
  // once); pStart starts an application (default: without a shell, not waited for).
  explicit frm_AppMain(std::function<void()> pEnd = {}, ProgramStart pStart = {});
  ~frm_AppMain() override;

  static constexpr char16_t kDatabase[] = u"Apps\\Starter\\Resources\\AppDb\\appdb.vix-db";

  ctl_Title* bar_Header;
  forms::Timer* tmr_UnloadCheck;
  ctl_MultiState* opt_Category;
  ctl_VixAppScreen* ctl_Apps;
  QFrame* shp_Apps;
  forms::Label* lab_Info;
  ctl_UICommandbar* bar_Buttons;
  ctl_Button* but_Quit;

  std::string databaseLibrary;

  void hAppsUpdate();
  Text hAppIcon(const Text& pIcon, const Text& pFolder);
  bool hFavorite(const Text& pId);
  void EXECUTE(const Text& pId);
  void hInfoText();

  const SuiteSettings& settings() const { return settings_; }
  bool quitFlag() const { return quit_; }

 protected:
  void onLoad() override;
  void onUnload() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void hOpenDatabase(const Text& pDatabase, const Text& pHeader);
  std::shared_ptr<cls_DB> hCreateDatabase();
  Text hField(const DBEntry& pEntry, const Text& pKey) const;
  int32_t hColour(const Text& pValue) const;
  void hTitleCommand(const Text& pCommand);
  void hHover(const Text& pId);
  void hEnd();
  void hPlaceShape();

  SuiteSettings settings_;
  std::shared_ptr<cls_DB> database_;
  bool quit_ = false;
  bool ended_ = false;
  std::function<void()> end_;
  ProgramStart start_;
};

// Whether a name from the database may be used below "Apps\": no "\", "/", ":" or "..".
bool hSafeName(const Text& pName);

}  // namespace vix::startcenter
