/*
 * The installer window lays out its controls in twips and fills the target and source drop-down
 * lists. It rebuilds the package grid whenever a root changes, and then a timer checks one
 * unchecked row per tick. Start checks every remaining row, refuses unusable roots, creates the
 * target and runs each visible row's selected action through PackageRowActions. After that it
 * records the base path and the marker file and offers to eject or to update the system. The flags
 * loading_, busy_ and ended_ keep clicks, ticks and the start from running into each other while
 * the tree operations pump events.
 */
#include "starter/installer/frm_AppInstaller.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "corelib/cls_Collection.h"
#include "corelib/cls_PropertyList.h"
#include "corelib/cls_Registry.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "files/cls_FileTool.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"
#include "platform/runtime/Trap.h"
#include "platform/winpath/WinPath.h"
#include "starter/flow/BaseFolder.h"
#include "starter/flow/StarterContext.h"
#include "starter/flow/mdl_Startup.h"
#include "starter/installer/RootTreeOperations.h"
#include "winui/DialogLook.h"
#include "winui/cls_Dialog.h"

#include <QColor>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/QtText.h"
#include "platform/forms/SystemMessageBox.h"
#include "platform/forms/Twips.h"
#include "starter/windows/StarterForms.h"

namespace vix::starter {

namespace {

// Client size in twips; the alternative look takes kHeaderHeight off the height and off every top
// below the header.
constexpr double kClientWidth = 8895;
constexpr double kClientHeight = 8820;
// The header's band in twips; VixStarterAlt has none and moves everything up by it.
constexpr double kHeaderHeight = 960;
// The bar ends at the client's bottom edge: 8205 + 615 = 8820 = kClientHeight.
constexpr double kBarTop = 8205, kBarHeight = 615;
// Written under HKEY_LOCAL_MACHINE only when no value is stored there yet.
const Text kBasePathValue = u"Software\\Morvane\\Config\\BasePath";

// An unset variable gives an empty Text, which every caller below treats as absent.
Text environment(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? fromUtf8(value) : Text();
}

// Lets pending events run at most once per interval: the tree operations ask after every
// folder and every chunk, thousands of times a second during a copy of small files, and each
// round of the event loop has its fixed cost. The window still paints and reacts fifty times a
// second.
class ThrottledPump {
 public:
  // last_ is taken after pumpEvents returns, so the 20 ms count from the end of a round and a slow
  // round is not followed at once by another.
  void operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    pumpEvents();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{20};
  std::chrono::steady_clock::time_point last_{};
};

// The real tree operations on the window's roots; their error boxes go through the window.
class TreeOperations : public PackageTree {
 public:
  // The pump lives in a shared_ptr so that every copy of the std::function shares one last_. The
  // message box ignores title and style and returns hErrorBox's answer as the tree's int. The
  // window must outlive this object.
  explicit TreeOperations(frm_AppInstaller& prWindow)
      : tree_(
            prWindow, [pump = std::make_shared<ThrottledPump>()] { (*pump)(); },
            [&prWindow](const Text& pText, const Text&, int32_t) {
              return static_cast<int32_t>(prWindow.hErrorBox(pText));
            }) {
    // What the medium held that was passed over goes to standard error as it is found, in the
    // window's run as in the unattended one.
    tree_.reportTo([](const Text& pLine) {
      std::fprintf(stderr, "VixStarter: installer: %s\n", toUtf8(pLine).c_str());
    });
  }
  // Each override forwards to the one RootTreeOperations, which reads the window's roots afresh at
  // every call.
  int32_t checkFolder(const Text& pFolder) override { return tree_.hCheckFolder(pFolder); }
  int32_t checkFiles(const Text& pPattern, bool pRecurse) override {
    return tree_.hCheckFiles(pPattern, pRecurse);
  }
  int32_t resultCombine(int32_t pR1, int32_t pR2) override {
    return RootTreeOperations::hResultCombine(pR1, pR2);
  }
  bool filesCopy(const Text& pPattern, bool pRecurse) override {
    return tree_.hFilesCopy(pPattern, pRecurse);
  }
  bool filesRemove(const Text& pPattern, bool pRecurse) override {
    return tree_.hFilesRemove(pPattern, pRecurse);
  }

 private:
  RootTreeOperations tree_;
};

}  // namespace

// systemPackages_ is handed to the grid and to the row actions; tree_ stays null unless a caller
// injects one.
frm_AppInstaller::frm_AppInstaller(StarterContext& prStarter, InstallerSystem& prSystem,
                                   std::unique_ptr<PackageTree> pTree)
    : Form(QStringLiteral("frm_AppInstaller")),
      starter_(prStarter),
      system_(prSystem),
      traits_(prStarter.traits()),
      tree_(std::move(pTree)),
      systemPackages_{u"Tools",     u"Starter", u"StartCenter", u"Support",
                      u"OSDServer", u"SysInfo", u"Watchdog"} {
  // shift is 960 twips in the alternative look (no header band), else 0.
  const double shift = traits_.alt() ? kHeaderHeight : 0;
  hToolWindow(*this, QStringLiteral("Vix Installer"), kClientWidth, kClientHeight - shift);
  // A tool window does not keep the program running: without this, closing the folder dialog
  // would close the last window that does, and end the installer.
  setAttribute(Qt::WA_QuitOnClose, true);
  // The header band with its title and description exists only in the standard look.
  setFont(forms::font(QStringLiteral("Tahoma"), 8.25));

  if (!traits_.alt()) {
    pic_Header = hHeaderPicture(*this, forms::pixelsFromTwips(kClientWidth),
                                forms::pixelsFromTwips(kHeaderHeight), QStringLiteral("run-install"));
    lab_Title = hFormLabel(*pic_Header, "lab_Title", QStringLiteral("Installationsprogramm"), QRect());
    forms::setTwipsGeometry(*lab_Title, 1020, 120, 2805, 345);
    lab_Title->setFont(forms::font(QStringLiteral("Tahoma"), 14.25));
    // The font that stands in for Tahoma runs wider: the title takes the width it needs and
    // the description wraps onto a second line of the header.
    lab_Title->setAutoSize(true);
    Label4 =
        hFormLabel(*pic_Header, "Label4",
                   QStringLiteral("Mit diesem Programm können Sie eine Morvane Installation installieren, "
                                  "aktualisieren oder kopieren"),
                   QRect());
    forms::setTwipsGeometry(*Label4, 1020, 480, 7215, 195);
    Label4->setFont(forms::font(QStringLiteral("Tahoma"), 8.25));
    Label4->setWordWrap(true);
    Label4->setAutoSize(true);
  }

  Label1 = hFormLabel(*this, "Label1", QStringLiteral("Ziel für die Installation"), QRect());
  forms::setTwipsGeometry(*Label1, 300, 1200 - shift, 1905, 240);
  Label2 = hFormLabel(*this, "Label2", QStringLiteral("Quelle mit Dateien"), QRect());
  forms::setTwipsGeometry(*Label2, 300, 1620 - shift, 1575, 240);
  // Index 0 is the target list (top 1140), index 1 the source list (top 1560); each click handler
  // knows its index.
  for (int i = 0; i < 2; ++i) {
    txt_Path[i] = new forms::DropDownList(this);
    forms::nameControl(*txt_Path[i], QStringLiteral("txt_Path"), i);
    forms::setTwipsGeometry(*txt_Path[i], 2460, (i == 0 ? 1140 : 1560) - shift, 6195, 330);
    connect(txt_Path[i], &forms::DropDownList::clicked, this, [this, i] { txt_Path_Click(i); });
  }

  // The grid starts below the two lists, moved up by shift like them.
  grid = std::make_unique<PackageGrid>(*this, 2040 - shift);

  // In the standard look the buttons sit on Picture2, so their top counts from its top (barTop 0).
  // In the alternative look they sit on the form at kBarTop - shift.
  QWidget* bar = this;
  double barTop = kBarTop - shift;
  if (!traits_.alt()) {
    Picture2 = new forms::PictureBox(this);
    forms::nameControl(*Picture2, QStringLiteral("Picture2"));
    forms::setTwipsGeometry(*Picture2, 0, kBarTop, kClientWidth, kBarHeight);
    Picture2->setBackColor(QColor(0x80, 0x80, 0x80));
    bar = Picture2;
    barTop = 0;
  }
  const char* const captions[] = {"&Nichts tun", "&Alles installieren", "Nur &Update"};
  for (int i = 0; i < 3; ++i) {
    but_PackageSelect[i] = new forms::Button(QString::fromUtf8(captions[i]), bar);
    forms::nameControl(*but_PackageSelect[i], QStringLiteral("but_PackageSelect"), i);
    // Three buttons 1515 wide at lefts 120, 1680 and 3240, leaving 45 twips between them.
    forms::setTwipsGeometry(*but_PackageSelect[i], 120 + 1560 * i, barTop + 60, 1515, 375);
    connect(but_PackageSelect[i], &forms::Button::clicked, this, [this, i] { but_PackageSelect_Click(i); });
  }
  but_Start = new forms::Button(QStringLiteral("&Starten"), bar);
  forms::nameControl(*but_Start, QStringLiteral("but_Start"));
  forms::setTwipsGeometry(*but_Start, 7080, barTop + 60, 1635, 435);
  connect(but_Start, &forms::Button::clicked, this, [this] { but_Start_Click(); });

  tmr_Check = new forms::Timer(this);
  tmr_Check->setObjectName(QStringLiteral("tmr_Check"));
  // The timer stays off until hBuildPackages has a grid to check.
  tmr_Check->setInterval(100);
  tmr_Check->setEnabled(false);
  connect(tmr_Check, &forms::Timer::tick, this, [this] { tmr_Check_Timer(); });

  // A tree given to the constructor is kept; otherwise the real operations work on this window's
  // roots. The row actions pump without throttling.
  if (!tree_) tree_ = std::make_unique<TreeOperations>(*this);
  actions_ = std::make_unique<PackageRowActions>(*tree_, systemPackages_, [] { pumpEvents(); });
}

frm_AppInstaller::~frm_AppInstaller() = default;

Text frm_AppInstaller::targetRoot() {
  return toText(txt_Path[0]->currentText());
}

Text frm_AppInstaller::sourceRoot() {
  return toText(txt_Path[1]->currentText());
}

// Trims, accepts the path, collapses a doubled trailing backslash and ensures exactly one.
// "C:\Morvane\\" becomes "C:\Morvane\" and "C:\Morvane" gets its backslash. An empty value stays
// empty.
Text frm_AppInstaller::hRootValue(const Variant& pValue) {
  Text value = trim(pValue.toText());
  if (value.empty()) return value;
  value = winpath::acceptPath(value);
  // A folder quoted by the Windows rules carries its last backslash doubled ("C:\Morvane\\").
  while (value.size() > 1 && value.back() == u'\\' && value[value.size() - 2] == u'\\') value.pop_back();
  if (value.back() != u'\\') value += u'\\';
  return value;
}

void frm_AppInstaller::hFillRoots() {
  cls_FileTool& tools = FILETOOL();
  Text start = winpath::currentFolder();
  if (start.empty() || start.back() != u'\\') start += u'\\';

  // The base path is looked up first, then the working folder is set to the folder read above,
  // before gBasePath is used below.
  trap("starter", [] { BaseFolder(programCommandLine, nullptr).GETBASEPATH(false, false); });
  trap("starter", [&] { std::filesystem::current_path(winpath::toNative(start)); });

  cls_Collection existing;
  cls_Collection fresh;
  // A folder that already exists goes to existing, one still to be made to fresh; existing entries
  // are listed first in both lists.
  auto offer = [&](const Text& pFolder, bool pExists) {
    trap("starter", [&] { (pExists ? existing : fresh).add(pFolder); });
  };
  if (!gBasePath.empty()) offer(gBasePath, tools.ISPATH(gBasePath));
  Text programFiles = environment("ProgramFiles(x86)");
  if (programFiles.empty()) programFiles = environment("ProgramFiles");
  const Text programFolder = programFiles.empty() ? winpath::toWindows("/opt/Morvane") + u"\\"
                                                  : winpath::acceptPath(programFiles) + u"\\Morvane\\";
  offer(programFolder, tools.ISPATH(programFolder));
  const Text home = environment("HOME");
  if (!home.empty()) {
    const Text folder = winpath::acceptPath(home + u"/Morvane") + u"\\";
    offer(folder, tools.ISPATH(folder));
  }
  // A removable volume counts as existing only when its Morvane folder holds VixRoot.inf, the
  // marker that a finished start writes.
  for (const Text& volume : system_.removables()) {
    const Text folder = volume + u"Morvane\\";
    offer(folder, tools.EXISTS(folder + u"VixRoot.inf"));
  }

  cls_PropertyList& parameters = starter_.PARAMETERS();
  // The click event is held back while both lists fill, so filling never opens the folder dialog.
  loading_ = true;
  forms::DropDownList& source = *txt_Path[1];
  // A SOURCE parameter gives a single entry, without the entry for choosing a folder.
  if (parameters.EXISTS(u"SOURCE")) {
    trap("starter", [&] {
      source.addItem(toQString(hRootValue(parameters.value(u"SOURCE"))));
      source.setListIndex(0);
    });
  } else {
    for (int32_t i = 1; i <= existing.Count(); ++i) source.addItem(toQString(existing.ITEM(i)));
    source.addItem(toQString(kChooseFolder));
    source.setListIndex(0);
    // The first entry whose upper-case text occurs in the upper-cased start folder is preselected.
    // Started in "E:\MORVANE\APPS\", the entry "E:\Morvane\" matches. That entry is then handed to
    // existing.REMOVECNT before the target list is built from existing.
    const Text here = upper(start);
    for (int i = 0; i < source.listCount(); ++i) {
      const Text entry = toText(source.listText(i));
      if (here.find(upper(entry)) == Text::npos) continue;
      source.setListIndex(i);
      existing.REMOVECNT(entry);
      break;
    }
  }
  forms::DropDownList& target = *txt_Path[0];
  if (parameters.EXISTS(u"TARGET")) {
    trap("starter", [&] {
      target.addItem(toQString(hRootValue(parameters.value(u"TARGET"))));
      target.setListIndex(0);
    });
  } else {
    // Target entries run existing, then fresh, then the choose entry; index 0 is preselected.
    for (int32_t i = 1; i <= existing.Count(); ++i) target.addItem(toQString(existing.ITEM(i)));
    for (int32_t i = 1; i <= fresh.Count(); ++i) target.addItem(toQString(fresh.ITEM(i)));
    target.addItem(toQString(kChooseFolder));
    target.setListIndex(0);
  }
  loading_ = false;
}

// With SYNC the run is unattended: the window is shown, SILENT skips the closing questions and the
// start begins at once.
void frm_AppInstaller::onLoad() {
  hFillRoots();
  hBuildPackages();
  if (!starter_.PARAMETERS().EXISTS(u"SYNC")) return;
  unattended_ = true;
  placeForShowing();
  show();
  starter_.SILENT = true;
  but_Start_Click();
}

void frm_AppInstaller::onUnload() {
  hEnd(0);
}

// Only the first call ends the process; the timer is stopped so no tick runs after it.
void frm_AppInstaller::hEnd(int pExitCode) {
  if (ended_) return;
  ended_ = true;
  tmr_Check->setEnabled(false);
  system_.endProcess(pExitCode);
}

// A new grid has unchecked rows, so the timer is turned back on to check them tick by tick.
void frm_AppInstaller::hBuildPackages() {
  grid->hBuildPackages(targetRoot(), sourceRoot(), systemPackages_);
  tmr_Check->setEnabled(true);
}

// Clicks are ignored while a list fills, an operation runs or the window has ended. A chosen
// folder goes just before the choose entry and is selected: with 3 entries it is inserted at 2 and
// index 2 is chosen. A cancelled dialog leaves the choose entry selected, and the grid is rebuilt
// in either case.
void frm_AppInstaller::txt_Path_Click(int pIndex) {
  if (loading_ || busy_ || ended_) return;
  forms::DropDownList& list = *txt_Path[pIndex];
  if (list.currentText() == toQString(kChooseFolder)) {
    const Text folder = DIALOG().FOLDER(u"Ordner auswählen");
    if (!folder.empty()) {
      loading_ = true;
      list.insertItem(list.listCount() - 1, toQString(folder));
      list.setListIndex(list.listCount() - 2);
      loading_ = false;
    }
  }
  hBuildPackages();
}

// Going busy stops the timer, but leaving busy does not restart it: each caller turns it back on
// itself.
void frm_AppInstaller::hSetBusy(bool pBusy) {
  busy_ = pBusy;
  if (pBusy) tmr_Check->setEnabled(false);
  txt_Path[0]->setEnabled(!pBusy);
  txt_Path[1]->setEnabled(!pBusy);
}

void frm_AppInstaller::hButtons(bool pEnabled) {
  but_Start->setEnabled(pEnabled);
  for (forms::Button* button : but_PackageSelect) button->setEnabled(pEnabled);
}

// The timer is off during the check, so the events that hCheckAll pumps cannot start a second tick
// inside it.
void frm_AppInstaller::tmr_Check_Timer() {
  tmr_Check->setEnabled(false);
  if (busy_ || ended_) return;
  hSetBusy(true);
  const bool more = !hCheckAll(true);
  hSetBusy(false);
  // The pass goes on at the next tick while rows are left.
  if (more) tmr_Check->setEnabled(true);
  but_Start->setEnabled(true);
  for (forms::Button* button : but_PackageSelect) button->setEnabled(but_Start->isEnabled());
}

// Skips hidden rows and rows whose checkState is already set. Returns true once no such row is
// left or the window has ended; with pOnlyOne it returns false after checking one row.
bool frm_AppInstaller::hCheckAll(bool pOnlyOne) {
  for (int i = 1; i <= grid->maxIndex(); ++i) {
    if (ended_) return true;
    if (!grid->visible(i) || !grid->row(i).checkState().empty()) continue;
    hButtons(false);
    hPackageProcess(i, grid->key(i), u"CHECK");
    for (forms::Button* button : but_PackageSelect) button->setEnabled(but_Start->isEnabled());
    if (pOnlyOne) return false;
  }
  return true;
}

bool frm_AppInstaller::hPackageProcess(int pIndex, const Text& pKey, const Text& pAction) {
  return actions_->hPackageProcess(grid->row(pIndex), pKey, pAction);
}

// Indexes 0..2 match the captions "Nichts tun", "Alles installieren" and "Nur Update".
void frm_AppInstaller::but_PackageSelect_Click(int pIndex) {
  static const char16_t* const tags[] = {u"NONE", u"ALL", u"UPDATE"};
  grid->hSelect(tags[pIndex]);
}

// Checks in order: a chosen target, a source folder, roots that are not the same or nested, and at
// least one visible row. Comparing upper-case text catches the same folder spelled in another case
// before the device-and-inode test.
bool frm_AppInstaller::hRunnable() {
  const Text target = targetRoot(), source = sourceRoot();
  std::string refusal;
  if (target.empty() || target == kChooseFolder) {
    refusal = "no target folder chosen";
  } else if (!FILETOOL().ISPATH(source)) {
    refusal = "the source is no folder: " + shownUtf8(source);
  } else if (upper(target) == upper(source) || RootTreeOperations::rootsOverlap(source, target)) {
    refusal = "source and target are the same folder or lie inside each other: " + shownUtf8(source) + ", " +
              shownUtf8(target);
  } else {
    for (int i = 1; i <= grid->maxIndex(); ++i) {
      if (grid->visible(i)) return true;
    }
    refusal = "nothing to install from " + shownUtf8(source);
  }
  // The unattended run tells its caller why it installed nothing.
  if (unattended_) std::fprintf(stderr, "VixStarter: installer: %s\n", refusal.c_str());
  return false;
}

// create_directories reports no error for a folder that already exists. The loop repeats only on
// retry; abort and ignore both end it with false.
bool frm_AppInstaller::hMakeTarget() {
  const Text target = targetRoot();
  for (;;) {
    std::string why;
    try {
      std::error_code ec;
      std::filesystem::create_directories(winpath::toNative(target), ec);
      if (!ec) return true;
      why = standardDescription(os::fileErrorNumber(ec.value())) + ": " + toUtf8(target);
    } catch (const VixError& error) {
      why = error.description();
    }
    const Text text = u"Beim Versuch die Datei '" + sourceRoot() + u"' nach '" + target +
                      u"' zu kopieren ist ein Fehler aufgetreten: " + fromUtf8(why);
    // Without its target nothing can be copied: only a retry goes on.
    if (hErrorBox(text) != forms::systemResult::kRetry) return false;
  }
}

// The run stays open for another try, but an unattended run ends with exit code 1.
void frm_AppInstaller::hFailed() {
  hSetBusy(false);
  // The next tick brings the buttons back.
  tmr_Check->setEnabled(true);
  if (unattended_) hEnd(1);
}

// Unattended, every box counts as abort, so the first error stops the run.
int frm_AppInstaller::hErrorBox(const Text& pText) {
  if (unattended_) {
    // Nobody sees the box: its text tells the caller why the run stopped.
    std::fprintf(stderr, "VixStarter: installer: %s\n", shownUtf8(pText).c_str());
    return forms::systemResult::kAbort;
  }
  return forms::systemMessageBox(toQString(pText), QStringLiteral("Fehler"),
                                 forms::SystemButtons::AbortRetryIgnore, forms::SystemIcon::Critical, this);
}

bool frm_AppInstaller::hAsk(const Text& pText) {
  return forms::systemMessageBox(toQString(pText), QStringLiteral("Fertig"), forms::SystemButtons::YesNo,
                                 forms::SystemIcon::Question, this) == forms::systemResult::kYes;
}

// The eject tool is taken from the source's Apps\Tools and gets the drive of pRoot and "-l".
void frm_AppInstaller::hEject(const Text& pSource, const Text& pRoot) {
  system_.start({pSource + u"Apps\\Tools\\RemoveDrive.exe", system_.drive(pRoot), u"-l"}, {});
}

// Order matters: unchecked rows are checked, the roots are refused or the target made, then every
// visible row runs its selected action and the first failure stops the start. The base path and
// marker come only after all rows.
void frm_AppInstaller::but_Start_Click() {
  if (busy_ || ended_) return;
  hSetBusy(true);
  hButtons(false);
  // Rows still unchecked are checked first, so that none runs with its "..." entry.
  hCheckAll(false);
  if (ended_) return;
  if (!hRunnable() || !hMakeTarget()) return hFailed();
  const Text target = targetRoot();
  const Text source = sourceRoot();
  for (int i = 1; i <= grid->maxIndex(); ++i) {
    if (!grid->visible(i)) continue;
    const Text word = RootTreeOperations::showactionID(grid->row(i).selectedEntry());
    if (!hPackageProcess(i, grid->key(i), word)) return hFailed();
    if (ended_) return;
  }

  // The base folder and the marker only once every row has succeeded.
  trap("starter", [&] {
    // Nothing is stored when the target's drive type is 2 or the source's is 3. An existing base
    // path is never overwritten.
    if (system_.driveType(target) == 2 || system_.driveType(source) == 3) return;
    cls_Registry& registry = REGISTRY();
    if (registry.READ().STRINGVAL(HKEY_LOCAL_MACHINE, kBasePathValue, u"", 1000).empty()) {
      registry.STORE().STRINGVAL(HKEY_LOCAL_MACHINE, kBasePathValue, target);
    }
  });
  // This marker is what hFillRoots looks for to offer a removable volume as an existing
  // installation.
  trap("starter", [&] { FILETOOL().STOREBINARY(target + u"VixRoot.Inf", u"", false); });

  // With the target on a drive of type 2, the eject offered is the target's own, and an unattended
  // run ends without asking.
  if (system_.driveType(target) == 2) {
    if (unattended_) return hEnd(0);
    if (hAsk(u"Vorgang abgeschlossen. USB Stick jetzt auswerfen?")) {
      trap("starter", [&] { hEject(source, target); });
      return hEnd(0);
    }
    hSetBusy(false);
    tmr_Check->setEnabled(true);
    return;
  }
  if (mSystemUpdated()) {
    if (!starter_.SILENT &&
        !hAsk(u"Vorgang abgeschlossen. Systemdateien jetzt aktualisieren und StartCenter aufrufen?"))
      return;
    trap("starter", [&] { std::filesystem::current_path(winpath::toNative(target)); });
    // The root without its last backslash: the starter adds it, and a quoted "\" would escape.
    const Text root = target.size() > 3 ? target.substr(0, target.size() - 1) : target;
    trap("starter", [&] {
      system_.start({target + u"VixStarter.exe", u"update", u"-LOCALROOT", root}, target);
    });
    if (!unattended_ && system_.driveType(source) == 2) trap("starter", [&] { hEject(source, source); });
    return hEnd(0);
  }
  if (!starter_.SILENT && !hAsk(u"Vorgang abgeschlossen. Jetzt beenden?")) return;
  // The source is ejected only in a window run and only from a drive of type 2.
  if (!unattended_ && system_.driveType(source) == 2) trap("starter", [&] { hEject(source, source); });
  hEnd(0);
}

}  // namespace vix::starter
