/*
 * Builds the start center window, fills its icon grid from the application database and starts the
 * chosen application. The constructor lays out the controls and wires them together. A category
 * change rebuilds the grid through hAppsUpdate, a hover shows a record's description, and a click
 * runs EXECUTE. The quit button only sets quit_, which the 100 ms timer turns into unload. onLoad
 * reads the suite root, opens the database into database_ and then fills the grid. Every ending
 * goes through hEnd, which calls end_ at most once.
 */
#include "startcenter/frm_AppMain.h"

#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/ProcessStart.h"
#include "platform/winpath/WinPath.h"
#include "suite/controls/ControlIcons.h"
#include "suite/core/CoreApp.h"
#include "suite/core/CoreFiles.h"
#include "suite/core/CoreString.h"
#include "suite/ombr/cls_DB.h"
#include "suite/vixui/VixUI.h"

#include <QResizeEvent>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/Controls.h"
#include "platform/forms/DialogLog.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/QtText.h"
#include "platform/forms/Twips.h"
#include "platform/forms/Windowless.h"

namespace vix::startcenter {

namespace {

constexpr char16_t kNotFound[] = u"Das Programm konnte nicht gefunden werden.";
constexpr char16_t kStarterFolder[] = u"Apps\\Starter\\Bin\\";
constexpr int kClientWidth = 770;   // 11550 twips
constexpr int kClientHeight = 630;  // 9450 twips
constexpr int kMargin = 12;

// _Exit runs no destructors or exit handlers, so the core is shut down and all streams flushed by
// hand first, or buffered output would be lost.
void endProgram() {
  core().app().shutdown();
  forms::writePendingWindowLines();  // the windows still open keep their log lines
  std::fflush(nullptr);
  std::_Exit(0);
}

// The application runs in its own "Bin" folder, as the starter starts it: a program that reads
// its files from the current folder (the screenshot server's WebInit and gfx) finds them there.
// The start center's own current folder stays as it is.
void startDetached(const std::string& pProgram, const std::vector<Text>& pArguments) {
  // The program's parent path, its "Bin" folder, becomes the child's working folder.
  releaseChild(startProgram(pProgram, pArguments, std::filesystem::path(pProgram).parent_path().string()));
}

}  // namespace

// Rejects separators, the drive colon and any "..", even inside a name. "Notizen" passes; "..\x",
// "C:x" and "a..b" fail.
bool hSafeName(const Text& pName) {
  return pName.find_first_of(u"\\/:") == Text::npos && pName.find(u"..") == Text::npos;
}

// Empty callbacks are replaced by the defaults, so end_ and start_ always hold a target when
// called.
frm_AppMain::frm_AppMain(std::function<void()> pEnd, ProgramStart pStart)
    : Form(QStringLiteral("frm_AppMain")),
      end_(pEnd ? std::move(pEnd) : std::function<void()>(endProgram)),
      start_(pStart ? std::move(pStart) : ProgramStart(startDetached)) {
  setWindowTitle(QStringLiteral(" "));
  setBorder(Border::FixedSingle);
  setStartPosition(StartPosition::CentreScreen);
  // 11550 × 9450 twips matches kClientWidth × kClientHeight (770 × 630) at 15 twips per pixel, and
  // the layout below uses those pixels.
  setClientSizeTwips(11550, 9450);

  bar_Header = new ctl_Title(this);
  forms::nameControl(*bar_Header, QStringLiteral("bar_Header"));
  forms::setTwipsGeometry(*bar_Header, 0, 0, 11550, 750);
  bar_Header->title(u"Vix StartCenter");
  bar_Header->text(
      u"Hier sehen Sie die installierten Morvane Anwendungen. Per Klick auf ein Symbol starten Sie das "
      u"entsprechende Programm.");
  bar_Header->icon(u"Ico\\32\\Computer\\Signs\\OK.ico");
  bar_Header->showHelp(true);
  bar_Header->showClose(true);
  bar_Header->showFeedback(true);

  tmr_UnloadCheck = new forms::Timer(bar_Header);
  tmr_UnloadCheck->setObjectName(QStringLiteral("tmr_UnloadCheck"));
  tmr_UnloadCheck->setInterval(100);

  opt_Category = new ctl_MultiState(this);
  forms::nameControl(*opt_Category, QStringLiteral("opt_Category"));
  // Captions and ids pair by position ("Favoriten" with FAVORITES). hAppsUpdate compares the
  // selected id with each record's INFO.CATEGORY.
  opt_Category->tabs(T("Favoriten,Anwendungen,Terminals,Tools,System"), u"FAVORITES,APP,TERMINAL,TOOL,SYS");
  opt_Category->textLeft(u"Left");
  opt_Category->textRight(u"Right");
  opt_Category->setGeometry(kMargin, bar_Header->height() + 8, kClientWidth - 2 * kMargin, 28);

  const int barHeight = forms::pixelsFromTwips(675);
  const int infoHeight = 30;
  const int gridTop = opt_Category->geometry().bottom() + 11;
  const int gridBottom = kClientHeight - barHeight - infoHeight - 8;
  ctl_Apps = new ctl_VixAppScreen(this);
  forms::nameControl(*ctl_Apps, QStringLiteral("ctl_Apps"));
  ctl_Apps->iconSize(100);
  // The grid is inset by one pixel, so the frame placed one pixel around it still fits within the
  // margins.
  ctl_Apps->setGeometry(kMargin + 1, gridTop, kClientWidth - 2 * kMargin - 2, gridBottom - gridTop);

  shp_Apps = new QFrame(this);
  shp_Apps->setObjectName(QStringLiteral("shp_Apps"));
  shp_Apps->setFrameShape(QFrame::Box);
  forms::setStacked(*shp_Apps);  // the frame lies around the application screen
  shp_Apps->setFrameShadow(QFrame::Plain);
  shp_Apps->setLineWidth(1);
  // The frame lets the mouse through, so clicks and hovers reach the grid beneath it.
  shp_Apps->setAttribute(Qt::WA_TransparentForMouseEvents);
  forms::makeWindowless(*shp_Apps);
  hPlaceShape();

  lab_Info = new forms::Label(this);
  forms::nameControl(*lab_Info, QStringLiteral("lab_Info"));
  lab_Info->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  lab_Info->setTransparent(true);
  lab_Info->setWordWrap(true);
  lab_Info->setFont(forms::font(QStringLiteral("Tahoma"), 9.75));
  forms::setForeColor(*lab_Info, Qt::black);
  lab_Info->setGeometry(kMargin, gridBottom + 4, kClientWidth - 2 * kMargin, infoHeight);
  lab_Info->setText(QStringLiteral("Bitte wählen Sie eine Kategorie aus!"));

  bar_Buttons = new ctl_UICommandbar(this);
  forms::nameControl(*bar_Buttons, QStringLiteral("bar_Buttons"));
  bar_Buttons->setGeometry(0, kClientHeight - barHeight, kClientWidth, barHeight);

  but_Quit = new ctl_Button(u"&Beenden", bar_Buttons);
  forms::nameControl(*but_Quit, QStringLiteral("but_Quit"));
  but_Quit->iconName(u"Ico\\32\\Computer\\Signs\\Quit.ico");
  but_Quit->setFont(forms::font(QStringLiteral("Tahoma"), 9.75));
  but_Quit->foreColor(Qt::white);
  but_Quit->borderColor(Qt::red);
  // The button is at least 130 px wide, wider when its caption needs it. It is right-aligned to
  // the margin and centred in the bar's height.
  const int quitWidth = std::max(130, but_Quit->sizeHint().width());
  but_Quit->setGeometry(kClientWidth - kMargin - quitWidth, (barHeight - 32) / 2, quitWidth, 32);

  connect(opt_Category, &ctl_MultiState::changed, this, [this](const Text&) {
    hAppsUpdate();
    hInfoText();
  });
  connect(ctl_Apps, &ctl_VixAppScreen::hover, this, [this](const Text& pId) { hHover(pId); });
  connect(ctl_Apps, &ctl_VixAppScreen::click, this, [this](const Text& pId) { EXECUTE(pId); });
  connect(bar_Header, &ctl_Title::command, this, [this](const Text& pCommand) { hTitleCommand(pCommand); });
  // The click only sets the flag; the unload happens later in the timer tick, outside the button's
  // own click handler.
  connect(but_Quit, &QPushButton::clicked, this, [this] { quit_ = true; });
  connect(tmr_UnloadCheck, &forms::Timer::tick, this, [this] {
    if (quit_) unload();
  });
  tmr_UnloadCheck->setEnabled(true);
}

frm_AppMain::~frm_AppMain() = default;

void frm_AppMain::onLoad() {
  settings_.prepare();
  if (!settings_.suitePathSet()) {
    vixUi().message(
        u"Der Pfad zur Morvane Software Suite wurde nicht richtig gesetzt. Programm kann nicht gestartet "
        u"werden",
        u"");
    // Without a root the program ends before any database path is built.
    hEnd();
    return;
  }
  const Text database = settings_.suitePath() + kDatabase;
  const Text header = core().text().noExtension(database) + u".vix-dbh";
  if (core().files().exists(database)) {
    hOpenDatabase(database, header);
  } else {
    vixUi().message(
        u"Die Anwendungsdatenbank AppDB wurde nicht gefunden. Es können daher keine Programme aus dem "
        u"StartCenter heraus aufgerufen werden!",
        u"");
  }
  // The grid is filled even when the database is missing or failed, and stays empty.
  hAppsUpdate();
  hInfoText();
}

// Tries databaseLibrary first, then the starter's "Bin" folder below the root. A VixError from
// either moves on; nullptr is reported by hOpenDatabase as a failed open.
std::shared_ptr<cls_DB> frm_AppMain::hCreateDatabase() {
  try {
    return cls_DB::create(databaseLibrary);
  } catch (const VixError&) {
  }
  try {
    return cls_DB::create(winpath::toNative(settings_.suitePath() + kStarterFolder));
  } catch (const VixError&) {
    return nullptr;
  }
}

void frm_AppMain::hOpenDatabase(const Text& pDatabase, const Text& pHeader) {
  // The class is made once and kept, so a later open reuses it.
  if (!database_) database_ = hCreateDatabase();
  bool opened = false;
  if (database_) {
    try {
      opened = database_->DBOPEN(pDatabase, pHeader, false);
    } catch (const VixError&) {
      // An exception while opening counts the same as a false result.
      opened = false;
    }
  }
  if (!opened) {
    vixUi().message(
        u"Fehler beim Laden der Anwendungsdatenbank AppDB. Es können daher keine Programme aus dem "
        u"StartCenter "
        u"heraus aufgerufen werden!",
        u"");
  }
}

Text frm_AppMain::hField(const DBEntry& pEntry, const Text& pKey) const {
  const Variant value = pEntry.ITEM(pKey);
  // A group of numbered items under the key is no text.
  return value.isText() ? value.toText() : Text();
}

// Numeric text is taken as the colour. Empty or non-numeric text gives theme colour 2, rgb(0, 106,
// 181) = 106·256 + 181·65536 = 11889152.
int32_t frm_AppMain::hColour(const Text& pValue) const {
  if (!pValue.empty()) {
    try {
      return Variant(pValue).toLong();
    } catch (const VixError&) {
      // not a number: the theme colour, as for an empty value
    }
  }
  return settings_.themeColor(2);
}

void frm_AppMain::hAppsUpdate() {
  const Text tab = opt_Category->selectedId();
  ctl_Apps->items().clear();
  const int32_t count = database_ ? database_->entrycount() : 0;
  // Records are read by 1-based INDEX up to entrycount; a missing entry is skipped.
  for (int32_t index = 1; index <= count; ++index) {
    const std::shared_ptr<DBEntry> entry = database_->Entry(u"INDEX", index);
    if (!entry) continue;
    const Text id = hField(*entry, u"ID");
    // A record shows when its category equals the tab id, when the tab is "ALL", or on the
    // favourites tab when hFavorite, looking the record up again by id, says so.
    const bool shown =
        hField(*entry, u"INFO.CATEGORY") == tab || tab == u"ALL" || (tab == u"FAVORITES" && hFavorite(id));
    if (!shown) continue;
    const Text icon = hAppIcon(hField(*entry, u"INFO.ICON"), hField(*entry, u"START.FOLDER"));
    const AppScreenItemRef item = ctl_Apps->items().add(id);
    item->caption = hField(*entry, u"INFO.NAME");
    item->color = hColour(hField(*entry, u"INFO.COLOR"));
    // An item without an icon file keeps its caption and colour.
    if (icon.empty()) continue;
    // A PNG is loaded into the image list, keyed by its own path, and imageKey is set only when
    // the load succeeds. Any other format becomes the item's picture.
    if (upper(core().text().extension(icon)) == u"PNG") {
      if (ctl_Apps->images().loadPng(icon, icon)) item->imageKey = icon;
    } else {
      item->picture = hLoadPictureFile(icon);
    }
  }
  const int32_t items = ctl_Apps->items().count();
  // More than four items get rowItems 0 and singleRow 0. Up to four share one row sized to their
  // count: 3 items give singleRow(1) and rowItems(3).
  if (items > 4) {
    ctl_Apps->rowItems(0);
    ctl_Apps->singleRow(0);
  } else {
    ctl_Apps->singleRow(1);
    ctl_Apps->rowItems(items);
  }
  ctl_Apps->spacing(14);
  ctl_Apps->arrange();
  ctl_Apps->redraw();
}

Text frm_AppMain::hAppIcon(const Text& pIcon, const Text& pFolder) {
  // A missing icon name falls back to "icon.gif", but a missing folder gives no icon at all.
  const Text icon = pIcon.empty() ? Text(u"icon.gif") : pIcon;
  if (pFolder.empty()) return {};
  Text folder = pFolder;
  // Only one trailing "\" is dropped, so "Kalender\" passes, while "Kalender\\" keeps one "\" and
  // fails hSafeName.
  if (folder.back() == u'\\') folder.pop_back();
  if (!hSafeName(folder) || folder.empty() || !hSafeName(icon)) return {};
  folder += u'\\';
  const Text root = settings_.suitePath();
  for (const Text& candidate :
       {root + u"apps\\" + folder + icon, root + u"apps\\" + folder + u"Resources\\" + icon}) {
    if (core().files().exists(candidate)) return candidate;
  }
  return {};
}

bool frm_AppMain::hFavorite(const Text& pId) {
  const std::shared_ptr<DBEntry> entry = database_ ? database_->Entry(pId) : nullptr;
  if (!entry) return false;
  const Text value = hField(*entry, u"INFO.FAVORITE");
  if (value.empty()) return false;
  // A value that Variant cannot read as a boolean counts as not a favourite, as do a missing
  // record and an empty value.
  try {
    return Variant(value).toBool();
  } catch (const VixError&) {
    return false;
  }
}

void frm_AppMain::EXECUTE(const Text& pId) {
  const std::shared_ptr<DBEntry> entry = database_ ? database_->Entry(pId) : nullptr;
  if (!entry) {
    vixUi().message(kNotFound, u"", this);
    return;
  }
  Text folder = hField(*entry, u"START.FOLDER");
  // Without START.FOLDER the record's id names the folder; every failure below shows the same
  // not-found message.
  if (folder.empty()) folder = hField(*entry, u"ID");
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  Text pattern = hField(*entry, u"START.PATTERN");
  if (pattern.empty()) pattern = u"*.exe";
  if (folder.empty() || !hSafeName(folder) || !hSafeName(pattern)) {
    vixUi().message(kNotFound, u"", this);
    return;
  }
  CoreTextList files;
  try {
    // The path is "Apps\<folder>\Bin\<pattern>" below the root, for example
    // "Apps\Notizen\Bin\*.exe"; a VixError leaves the list empty.
    files = core().files().list(settings_.suitePath() + u"Apps\\" + folder + u"\\Bin\\" + pattern, false,
                                false, true);
  } catch (const VixError&) {
    // an unreadable folder lists nothing
  }
  if (files.count() == 0) {
    vixUi().message(kNotFound, u"", this);
    return;
  }
  Text chosen = files.item(1);
  double newest = core().files().dateTime(chosen);
  // Items are 1-based. The newest file by dateTime wins; with the strict ">", a tie keeps the
  // earlier one.
  for (int32_t i = 2; i <= files.count(); ++i) {
    const double time = core().files().dateTime(files.item(i));
    if (time > newest) {
      newest = time;
      chosen = files.item(i);
    }
  }
  try {
    // A start that raises VixError shows the not-found message, and the window stays open.
    start_(winpath::toNative(chosen), splitArguments(trim(hField(*entry, u"START.PARAMETERS"))));
  } catch (const VixError&) {
    vixUi().message(kNotFound, u"", this);
  }
}

void frm_AppMain::hInfoText() {
  lab_Info->setText(
      QStringLiteral("Wählen Sie eine Kategorie aus und starten Sie die gewünschte Anwendung per Klick auf "
                     "das entsprechende "
                     "Symbol."));
}

void frm_AppMain::hHover(const Text& pId) {
  const std::shared_ptr<DBEntry> entry = database_ ? database_->Entry(pId) : nullptr;
  // An unknown id or a missing database clears the label.
  lab_Info->setText(entry ? toQString(hField(*entry, u"INFO.DESCRIPTION")) : QString());
}

void frm_AppMain::hTitleCommand(const Text& pCommand) {
  // The comparison is made in upper case, so "dialog.abort();" also ends the program.
  if (upper(pCommand) == u"DIALOG.ABORT();") hEnd();
}

void frm_AppMain::onUnload() {
  hEnd();
}

void frm_AppMain::hEnd() {
  // The window's unload after an end asked for elsewhere must not end the program twice.
  if (ended_) return;
  ended_ = true;
  // The timer is stopped so a set quit_ cannot start another unload after the end.
  tmr_UnloadCheck->setEnabled(false);
  end_();
}

void frm_AppMain::resizeEvent(QResizeEvent* event) {
  Form::resizeEvent(event);
  // The frame follows the grid after every resize.
  hPlaceShape();
}

void frm_AppMain::hPlaceShape() {
  // The frame stays one pixel outside the grid on every side.
  shp_Apps->setGeometry(ctl_Apps->geometry().adjusted(-1, -1, 1, 1));
}

}  // namespace vix::startcenter
