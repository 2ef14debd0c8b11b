// The installer window: installs, updates, removes or copies the parts of a suite tree between
// a source root and a target root, row by row of its package grid, and with "-SYNC" does all of
// it without the user.
//
// Decisions of this implementation:
// - Candidates on Linux: the base folder; "ProgramFiles(x86)" or "ProgramFiles" + "\Morvane\"
//   when set, else "/opt/Morvane/"; "$HOME/Morvane/" for "C:\Morvane\"; "Morvane\" on every
//   mounted removable volume. A root's drive is the mount that holds it.
// - Start first finishes the check pass, so no row runs with its "..." entry. While Start or a
//   check runs, the check timer is stopped and both root lists are disabled, so nothing runs
//   twice and an action keeps the roots it started with.
// - Start refuses a target list that shows "(Ordner auswählen)", a source that is no folder, a
//   target inside the source or the source inside the target (also one that does not exist
//   yet, or is reached through a link or another drive letter) and a grid without rows: nothing
//   is processed or written; the unattended run names the reason on standard error and ends
//   with 1. A target root that cannot be made (a drive letter that is not mapped) is shown in
//   the copy error box before any row runs; only Retry goes on, so no row is marked "OK". The base-folder
//   value and the marker file are written only once every row has succeeded.
// - SOURCE and TARGET from the command line get their trailing "\" (given natively they are
//   converted). Both lists are filled with the click event held back, so the filling never
//   opens the folder dialog.
// - What the tree operations pass over on the medium (links that leave it, lead nowhere or
//   loop, FIFOs, sockets and device nodes, names the target cannot hold) is named on standard
//   error, one line each: "VixStarter: installer: passed over <file>: <why>".
// - The unattended run never waits for a user: the eject question is not asked and nothing is
//   ejected, an error box of the tree operations counts as Abort (its text goes to standard
//   error), and the process ends with
//   exit code 0 after a successful run and 1 after a failed one.
// - The target's starter is started with "update", "-LOCALROOT" and the target root, so it works
//   on the suite just installed and not on whatever root the registry names. The root follows
//   the command: the main flow takes the first word after its options for the command (a
//   quoted root for a document). Every program start is an argument vector.
// - VixStarterAlt's window has no header and no grey bar; everything sits higher.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Text.h"

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Timer.h"
#include "starter/flow/StarterVariant.h"
#include "starter/installer/InstallerRoots.h"
#include "starter/installer/InstallerSystem.h"
#include "starter/installer/PackageGrid.h"
#include "starter/installer/PackageRowActions.h"
#include "starter/installer/PackageTree.h"

namespace vix::starter {

class StarterContext;

class frm_AppInstaller : public forms::Form, public InstallerRoots {
 public:
  // pTree: the tree operations between the window's roots; without one the window uses the
  // real ones (RootTreeOperations on the two root lists).
  frm_AppInstaller(StarterContext& prStarter, InstallerSystem& prSystem,
                   std::unique_ptr<PackageTree> pTree = nullptr);
  ~frm_AppInstaller() override;

  forms::PictureBox* pic_Header = nullptr;
  forms::Label* lab_Title = nullptr;
  forms::Label* Label4 = nullptr;
  forms::Label* Label1;
  forms::Label* Label2;
  // 0 the target root, 1 the source root.
  forms::DropDownList* txt_Path[2];
  std::unique_ptr<PackageGrid> grid;
  forms::PictureBox* Picture2 = nullptr;
  forms::Button* but_PackageSelect[3];
  forms::Button* but_Start;
  forms::Timer* tmr_Check;

  static constexpr const char16_t* kChooseFolder = u"(Ordner auswählen)";

  // The roots as the lists show them.
  Text targetRoot() override;
  Text sourceRoot() override;
  // The system package folder names, in their order.
  const std::vector<Text>& mSystemPackages() const { return systemPackages_; }
  bool mSystemUpdated() const { return actions_->systemUpdated(); }

  void txt_Path_Click(int pIndex);
  void tmr_Check_Timer();
  // True when no visible row was left unchecked; false after one check with pOnlyOne.
  bool hCheckAll(bool pOnlyOne);
  void but_Start_Click();
  void but_PackageSelect_Click(int pIndex);
  // One row's action (see PackageRowActions).
  bool hPackageProcess(int pIndex, const Text& pKey, const Text& pAction);
  // Rebuilds the grid from the roots and starts the check pass.
  void hBuildPackages();

  // The answer an error box of the tree operations gets: the user's, or Abort when unattended.
  int hErrorBox(const Text& pText);
  bool unattended() const { return unattended_; }

 protected:
  void onLoad() override;
  void onUnload() override;

 private:
  void hFillRoots();
  void hSetBusy(bool pBusy);
  void hButtons(bool pEnabled);
  bool hRunnable();
  bool hMakeTarget();
  void hFailed();
  bool hAsk(const Text& pText);
  void hEject(const Text& pSource, const Text& pRoot);
  void hEnd(int pExitCode);
  static Text hRootValue(const Variant& pValue);

  StarterContext& starter_;
  InstallerSystem& system_;
  StarterTraits traits_;
  std::unique_ptr<PackageTree> tree_;
  std::unique_ptr<PackageRowActions> actions_;
  std::vector<Text> systemPackages_;
  bool loading_ = false;
  bool busy_ = false;
  bool unattended_ = false;
  bool ended_ = false;
};

}  // namespace vix::starter
