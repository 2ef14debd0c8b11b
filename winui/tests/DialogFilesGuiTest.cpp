/*
 * Drives the file, folder and text dialogs end to end through a ScriptedDialogHost. Each test
 * fills a form's CONNECT() block, adds answers keyed by form name (a script string or a lambda
 * that gets the shown form), installs the host with DialogHostScope, then calls showModal or a
 * DIALOG() member. It then checks the block's DLG_CHOICE and paths and the host's log of windows.
 * The fixture builds a throwaway folder tree, makes its Briefe folder the current folder and maps
 * drive D: onto its stick folder through VIX_DRIVES, restoring both afterwards. Expected paths go
 * through winpath::toWindows so they match the Windows-style paths the dialogs report.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/forms/Button.h"
#include "platform/forms/DriveListBox.h"
#include "platform/forms/FileListBox.h"
#include "platform/forms/FolderListBox.h"
#include "platform/forms/Label.h"
#include "platform/forms/ListControls.h"
#include "platform/forms/QtText.h"
#include "platform/forms/ScriptedDialogHost.h"
#include "platform/forms/TextBox.h"
#include "platform/winpath/WinPath.h"
#include "testing/GuiApp.h"
#include "winui/cls_Dialog.h"
#include "winui/frm_DialogFile.h"
#include "winui/frm_DialogPath.h"
#include "winui/frm_DialogText.h"

using namespace vix;
using forms::DialogHostScope;
using forms::Form;
using forms::ScriptedDialogHost;
namespace fs = std::filesystem;

namespace {

// The window shown, made active so that focus and keys reach it as they would a person's.
template <typename F>
F& shown(Form& form) {
  // The wait gives up after 2000 ms with a non-fatal failure and the form is still returned, so
  // the script goes on. The static_cast relies on the caller naming the form's real type.
  form.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&form, 2000));
  return static_cast<F&>(form);
}

// The labels of the logged windows of one form, each window's joined by " | ".
std::vector<std::string> labelsOf(const ScriptedDialogHost& host, const char* form) {
  std::vector<std::string> texts;
  for (const forms::DialogLogEntry& entry : host.log()) {
    // Entries of other forms are skipped, so the result keeps only this form's windows, in logged
    // order.
    if (entry.form == QLatin1String(form)) texts.push_back(entry.labels.join(" | ").toStdString());
  }
  return texts;
}

// A small tree below a temporary folder that is also the current folder ("Briefe"), with
// D: mapped onto its "stick" folder.
class DialogFilesGui : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application must exist before any form is built.
    useGuiApp();
    // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed. On
    // failure the ASSERT ends setup before any path is built on it.
    std::string pattern = (fs::temp_directory_path() / "dialogfiles-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Links in the temp path are resolved, so paths built by at() match the resolved folder the
    // process is moved into below.
    root_ = fs::canonical(pattern).string();
    // Briefe holds two .txt files whose extensions differ only in case, a .doc and the subfolder
    // Alt. The deep chain under stick is what the folder-shortening test shows on drive D:.
    for (const char* f : {"Briefe/Brief1.TXT", "Briefe/brief2.txt", "Briefe/Notiz.doc", "Briefe/Alt/alt.txt",
                          "stick/Ein recht langer Ordnername/noch ein langer Ordner/Ende/x.txt"}) {
      fs::create_directories(fs::path(at(f)).parent_path());
      // Each file gets one byte, so it exists as a regular, non-empty file.
      std::ofstream(at(f)) << "x";
    }
    // Both the current folder and VIX_DRIVES are saved before they change; the optional tells an
    // unset variable from an empty one.
    oldCwd_ = fs::current_path();
    if (const char* old = getenv("VIX_DRIVES")) oldDrives_ = old;
    setenv("VIX_DRIVES", ("D:=" + at("stick")).c_str(), 1);
    // Bare file names given to the dialogs resolve here, as
    // FileCallsFillTheBlockAndReturnTheChoice expects.
    fs::current_path(at("Briefe"));
  }
  void TearDown() override {
    // The current folder is restored first, so the tree removed below is no longer the process's
    // folder.
    fs::current_path(oldCwd_);
    if (oldDrives_) {
      setenv("VIX_DRIVES", oldDrives_->c_str(), 1);
    } else {
      unsetenv("VIX_DRIVES");
    }
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }
  Text win(const std::string& relative) const { return winpath::toWindows(at(relative)); }

  // FILE_NAME ends in a backslash, which names the folder with no file in it. The filter is
  // label|pattern pairs, and FILE_FILTER_NR 1 picks the first pair, so the name box starts as
  // "*.*".
  void fillFile(frm_DialogFile& form, int32_t pMode, const Text& pFilter = u"Alle|*.*|Texte|*.txt") {
    cls_Connect& block = form.CONNECT();
    block.FILE_MODE = pMode;
    block.FILE_NAME = win("Briefe") + u"\\";
    block.FILE_FILTER = pFilter;
    block.FILE_FILTER_NR = 1;
    block.DLG_TITLE = u"Datei öffnen";
  }

  std::string root_;
  fs::path oldCwd_;
  std::optional<std::string> oldDrives_;
};

}  // namespace

TEST_F(DialogFilesGui, FileDialogEnterInTheFolderListOpensTheFolder) {
  frm_DialogFile form;
  fillFile(form, 1);
  ScriptedDialogHost host;
  host.add("frm_DialogFile", [&](Form& shownForm) {
    auto& d = shown<frm_DialogFile>(shownForm);
    d.list_Dir->setFocus();
    // The row after openRow() is Alt, the only subfolder of Briefe.
    d.list_Dir->setCurrentRow(d.list_Dir->listing().openRow() + 1);
    QTest::keyClick(d.list_Dir, Qt::Key_Return);
    EXPECT_EQ(d.list_Dir->path(), toQString(win("Briefe/Alt")));
    // The file list follows the folder list into Alt.
    EXPECT_EQ(d.list_File->path(), toQString(win("Briefe/Alt")));
    EXPECT_TRUE(d.isVisible());
    // Enter in the name box confirms: a subfolder's name enters it.
    d.txt_File->setFocus();
    d.txt_File->setText("..");
    QTest::keyClick(d.txt_File, Qt::Key_Return);
    EXPECT_EQ(d.list_Dir->path(), toQString(win("Briefe")));
    // After going up, the name box falls back to the current pattern.
    EXPECT_EQ(d.txt_File->text(), "*.*");
  });
  DialogHostScope scope(host);
  form.showModal();
  // The script returned with the window still open, so the host closed it.
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 3);  // closed without a choice
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Datei öffnen"));
  // One window only, with its labels in this order.
  EXPECT_EQ(labelsOf(host, "frm_DialogFile"),
            std::vector<std::string>{"Dateiname: | Dateien: | Ordner: | Typ: | Laufwerk:"});
}

TEST_F(DialogFilesGui, FileDialogTypeChoicePutsTheUpperCasePatternInTheNameBox) {
  frm_DialogFile form;
  fillFile(form, 1);
  ScriptedDialogHost host;
  // The filter list shows each pair as label plus pattern in brackets.
  host.add("frm_DialogFile select list_Filter Texte(*.txt)");
  DialogHostScope scope(host);
  form.showModal();
  // The name box shows the pattern in upper case while the list keeps it as given.
  EXPECT_EQ(form.txt_File->text(), "*.TXT");
  EXPECT_EQ(form.list_File->pattern(), "*.txt");
  // Both Brief1.TXT and brief2.txt match *.txt, so the count of 2 shows the match ignores case.
  EXPECT_EQ(form.list_File->listCount(), 2);
  EXPECT_EQ(form.list_Filter->listCount(), 2);
}

TEST_F(DialogFilesGui, FileDialogOpenModeKeepsTheWindowForAMissingFile) {
  frm_DialogFile form;
  fillFile(form, 1);
  ScriptedDialogHost host;
  host.add("frm_DialogFile type txt_File fehlt.txt; click but_OK");
  host.add("frm_DialogMessage click but_Sel(0)");
  DialogHostScope scope(host);
  form.showModal();
  // Open mode 1 refuses a name that does not exist and shows the error box instead of closing.
  EXPECT_EQ(labelsOf(host, "frm_DialogMessage"),
            std::vector<std::string>{"Die angegebene Datei wurde nicht gefunden!"});
  // The file dialog's entry is last, so its actions run on after the message and end with the host
  // closing it.
  EXPECT_EQ(host.log().back().actions.join("; "), "type txt_File fehlt.txt; click but_OK; closed");
  EXPECT_EQ(host.log().front().caption, "Fehler");
  EXPECT_EQ(form.txt_File->text(), "*.*");
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 3);
  // The refused name never reaches the block: FILE_NAME stays the starting folder and the name box
  // is reset.
  EXPECT_EQ(form.CONNECT().FILE_NAME, win("Briefe") + u"\\");
}

TEST_F(DialogFilesGui, FileDialogChoosesWithAClickAndADoubleClick) {
  frm_DialogFile form;
  fillFile(form, 1);
  ScriptedDialogHost host;
  host.add("frm_DialogFile", [&](Form& shownForm) {
    auto& d = shown<frm_DialogFile>(shownForm);
    // Row 1 of the file list under *.* is brief2.txt.
    const QRect line = d.list_File->visualRect(d.list_File->QListView::model()->index(1, 0));
    QTest::mouseClick(d.list_File->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
    EXPECT_EQ(d.txt_File->text(), "brief2.txt");
    // A double click on the same row confirms it, giving choice 1 and the full path.
    QTest::mouseDClick(d.list_File->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
  });
  DialogHostScope scope(host);
  form.showModal();
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 1);
  EXPECT_EQ(form.CONNECT().FILE_NAME, win("Briefe/brief2.txt"));
}

// Names that are no UTF-8 are rows of their own, and the one clicked is the one chosen, in a
// Latin-1 folder too; the name box holds the name as it is, so the choice is found.
TEST_F(DialogFilesGui, FileDialogChoosesNamesThatAreNoUtf8AsTheyAre) {
  // Each name is written with its own bytes as content; the last one sits in a subfolder whose
  // name is no UTF-8 either.
  const std::vector<std::string> names = {"Bericht-\xe4.txt", "Bericht-\xfc.txt", "Bericht-\xc3\xa4.txt",
                                          "Preis-\x80.txt", "Ordn\xe4r/M\xc3\xa4-\xe4.txt"};
  for (const std::string& name : names) {
    fs::create_directories(fs::path(at("Briefe/" + name)).parent_path());
    std::ofstream(at("Briefe/" + name)) << name;
  }
  // Each name gets a fresh form and host, so one choice cannot leak into the next.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const size_t slash = name.find('/');
    // A name with a slash is looked for in its subfolder, the rest being the file name.
    const std::string folder = slash == std::string::npos ? "Briefe" : "Briefe/" + name.substr(0, slash);
    // The text the list is expected to show for those bytes, used to find the row by exact match.
    const QString shownName = toQString(fromUtf8(name.substr(slash == std::string::npos ? 0 : slash + 1)));
    frm_DialogFile form;
    fillFile(form, 1);
    form.CONNECT().FILE_NAME = win(folder) + u"\\";
    ScriptedDialogHost host;
    host.add("frm_DialogFile", [&](Form& shownForm) {
      auto& d = shown<frm_DialogFile>(shownForm);
      const QAbstractItemModel* model = d.list_File->QListView::model();
      int row = -1, alike = 0;
      for (int r = 0; r < model->rowCount(); ++r) {
        const QString text = model->index(r, 0).data().toString();
        if (text == shownName) row = r;
        // "Bericht-" plus one character plus ".txt" is 8 + 1 + 4 = 13 characters, so only the
        // single-letter names are counted.
        if (text.startsWith("Bericht-") && text.size() == 13) ++alike;
      }
      ASSERT_GE(row, 0);
      if (folder == "Briefe") {
        EXPECT_EQ(alike, 3);  // three rows, though their letters look alike
      }
      const QRect line = d.list_File->visualRect(model->index(row, 0));
      QTest::mouseClick(d.list_File->viewport(), Qt::LeftButton, Qt::NoModifier, line.center());
      EXPECT_EQ(d.txt_File->text(), shownName);
      QTest::mouseClick(d.but_OK, Qt::LeftButton);
    });
    DialogHostScope scope(host);
    form.showModal();
    // No error box means the name typed into the box was found on disk.
    EXPECT_TRUE(labelsOf(host, "frm_DialogMessage").empty());
    EXPECT_EQ(form.CONNECT().DLG_CHOICE, 1);
    // Compared as UTF-8 through the same conversion, so the chosen path must give back the same
    // name bytes that were written.
    EXPECT_EQ(toUtf8(form.CONNECT().FILE_NAME), toUtf8(win("Briefe/" + name)));
  }
}

TEST_F(DialogFilesGui, FolderDialogShortensTheChosenFolderFromTheLeft) {
  frm_DialogPath form;
  // A fixed monospace font at a fixed pixel size makes the width checks below repeatable.
  QFont fixed(QStringLiteral("DejaVu Sans Mono"));
  fixed.setPixelSize(12);
  form.setFont(fixed);
  // D: maps onto the fixture's stick folder, so this deep path exists.
  const Text deep = u"D:\\Ein recht langer Ordnername\\noch ein langer Ordner\\Ende";
  form.CONNECT().FILE_PATH = deep + u"\\";
  form.CONNECT().DLG_TITLE = u"Pfad";
  ScriptedDialogHost host;
  host.add("frm_DialogPath click but_OK");
  DialogHostScope scope(host);
  form.showModal();
  const QFontMetrics metrics(fixed);
  const QString shownLine = form.lab_Current->text();
  // Six pixels of the label's width are left as margin.
  const int limit = form.lab_Current->width() - 6;
  EXPECT_TRUE(shownLine.startsWith("...")) << shownLine.toStdString();
  EXPECT_TRUE(shownLine.endsWith("\\Ende")) << shownLine.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(shownLine), limit);
  // One character more would not fit.
  const QString full = QStringLiteral(" ") + toQString(deep);
  // With shownLine 20 characters long, its tail is 17, and oneMore keeps 18: exactly one character
  // more than shown.
  const QString oneMore = "..." + full.right(shownLine.size() - 2);
  EXPECT_GT(metrics.horizontalAdvance(oneMore), limit);
  // The title is shown with one leading space.
  EXPECT_EQ(form.windowTitle(), " Pfad");
  EXPECT_EQ(form.CONNECT().FILE_PATH, deep + u"\\");
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 1);
}

TEST_F(DialogFilesGui, FolderDialogCreatesANewFolderOnce) {
  frm_DialogPath form;
  ScriptedDialogHost host;
  // The first Create works in Briefe. With Briefe selected again, the second Create asks for the
  // same default name, which now exists, so it fails.
  host.add("frm_DialogPath click but_Create; select list_Dir Briefe; click but_Create; click but_OK");
  host.add("frm_DialogInput click but_OK");
  host.add("frm_DialogMessage click but_Sel(0)");
  host.add("frm_DialogInput click but_OK");
  host.add("frm_DialogMessage click but_Sel(0)");
  DialogHostScope scope(host);
  form.showModal();
  EXPECT_TRUE(fs::is_directory(at("Briefe/Neuer Ordner")));
  // No folder was made inside the new one, so neither Create ran there.
  EXPECT_FALSE(fs::exists(at("Briefe/Neuer Ordner/Neuer Ordner")));
  EXPECT_EQ(form.CONNECT().FILE_PATH, win("Briefe") + u"\\");  // the folder opened last
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 1);
  const std::vector<std::string> messages = labelsOf(host, "frm_DialogMessage");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Verzeichnis wurde erstellt");
  EXPECT_EQ(messages[1],
            "Das Verzeichnis konnte nicht angelegt werden. Evtl. ist der Datenträger nicht bereit oder "
            "schreibgeschützt. Es ist auch möglich, daß der Name nicht korrekt war.");
  const std::vector<std::string> asked = labelsOf(host, "frm_DialogInput");
  ASSERT_EQ(asked.size(), 2u);
  // Only the first prompt's text is checked; both prompts are counted.
  EXPECT_NE(asked[0].find("Geben Sie den Namen des Unterverzeichnisses ein"), std::string::npos);
}

TEST_F(DialogFilesGui, FolderDialogCancelGivesThreeAndClosingLeavesZero) {
  frm_DialogPath form;
  ScriptedDialogHost host;
  host.add("frm_DialogPath click but_Abort");
  DialogHostScope scope(host);
  form.showModal();
  EXPECT_EQ(form.CONNECT().DLG_CHOICE, 3);

  frm_DialogPath closed;
  // The host holds no answer for this window, so it is closed with no button pressed.
  closed.showModal();  // no answer left: closed without a button
  EXPECT_EQ(closed.CONNECT().DLG_CHOICE, 0);
  // Closing with no button leaves FILE_PATH empty.
  EXPECT_EQ(closed.CONNECT().FILE_PATH, u"");
  EXPECT_EQ(labelsOf(host, "frm_DialogPath").front(), "Laufwerk: | Ordner: | Gewählter Ordner:");
}

TEST_F(DialogFilesGui, TextViewerShowsLinesAndClosesOnEnterAndEscape) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    frm_DialogText form;
    // CRLF breaks give three blocks in the viewer.
    form.CONNECT().TEXT_TEXT = u"Zeile 1\r\nZeile 2\r\nZeile 3";
    form.CONNECT().DLG_TITLE = u"Hilfe";
    ScriptedDialogHost host;
    bool closedByKey = false;
    host.add("frm_DialogText", [&](Form& shownForm) {
      auto& d = shown<frm_DialogText>(shownForm);
      EXPECT_EQ(d.txt_Text->document()->blockCount(), 3);
      EXPECT_EQ(d.txt_Text->document()->findBlockByNumber(1).text(), "Zeile 2");
      EXPECT_TRUE(d.txt_Text->isReadOnly());
      EXPECT_EQ(QFontInfo(d.txt_Text->font()).family(), "DejaVu Sans Mono");
      d.txt_Text->setFocus();
      QTest::keyClick(d.txt_Text, key);
      // Read right after the key, while the form is still inside showModal.
      closedByKey = !d.isVisible();
    });
    DialogHostScope scope(host);
    form.showModal();
    EXPECT_TRUE(closedByKey) << key;
    EXPECT_EQ(form.windowTitle(), "Hilfe");
  }
}

TEST_F(DialogFilesGui, FileCallsFillTheBlockAndReturnTheChoice) {
  std::vector<cls_Connect> seen;
  // Each answer first copies the block as the form received it, then runs its own "type" and
  // "click" steps on the form.
  const auto keep = [&](const char* actions) {
    return [&seen, actions](Form& shownForm) {
      seen.push_back(static_cast<frm_DialogFile&>(shownForm).CONNECT());
      for (const QString& part : QString::fromUtf8(actions).split(';', Qt::SkipEmptyParts)) {
        const QStringList words = part.trimmed().split(' ');
        auto& d = static_cast<frm_DialogFile&>(shownForm);
        // Everything after the word "type" is the text, spaces kept.
        if (words[0] == "type") d.txt_File->setText(words.mid(1).join(' '));
        // Controls are looked up by name, and the named control must be a button.
        if (words[0] == "click") static_cast<QAbstractButton*>(d.control(words[1]))->click();
      }
    };
  };
  ScriptedDialogHost host;
  host.add("frm_DialogFile", keep("type Notiz.doc; click but_OK"));
  host.add("frm_DialogFile", keep("type bericht; click but_OK"));
  host.add("frm_DialogFile", keep("click but_Abort"));
  host.add("frm_DialogFile", keep("click but_Help"));
  DialogHostScope scope(host);

  EXPECT_EQ(DIALOG().FILELOAD(u"Notiz.doc"), win("Briefe/Notiz.doc"));
  // FILE_DEFEXT "txt" makes the typed "bericht" come back as bericht.txt in the folder of the
  // given name.
  EXPECT_EQ(DIALOG().FILESAVE(win("Briefe/x.txt"), u"Sichern", u"Texte|*.txt", 1, u"txt"),
            win("Briefe/bericht.txt"));
  // Abort gives an empty name.
  EXPECT_EQ(DIALOG().FILELOAD(), u"");
  // The Help button also ends with an empty name; seen[3] shows the defaults FILESAVE fills in.
  EXPECT_EQ(DIALOG().FILESAVE(), u"");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].FILE_NAME, win("Briefe/Notiz.doc"));  // a bare name in the current folder
  EXPECT_EQ(seen[0].DLG_TITLE, T("Datei öffnen"));
  // With no filter given the block gets "All|*.*", selected as pair 1.
  EXPECT_EQ(seen[0].FILE_FILTER, u"All|*.*");
  EXPECT_EQ(seen[0].FILE_FILTER_NR, 1);
  EXPECT_EQ(seen[0].FILE_MODE, 1);
  EXPECT_EQ(seen[0].FILE_DEFEXT, u"");
  EXPECT_EQ(seen[1].FILE_NAME, win("Briefe/x.txt"));  // a path with a folder stays as it is
  EXPECT_EQ(seen[1].DLG_TITLE, u"Sichern");
  EXPECT_EQ(seen[1].FILE_FILTER, u"Texte|*.txt");
  EXPECT_EQ(seen[1].FILE_MODE, 2);
  EXPECT_EQ(seen[1].FILE_DEFEXT, u"txt");
  EXPECT_EQ(seen[2].FILE_NAME, win("Briefe") + u"\\");  // no file: the current folder
  EXPECT_EQ(seen[3].DLG_TITLE, u"Datei speichern");
  EXPECT_EQ(seen[3].FILE_MODE, 2);
}

TEST_F(DialogFilesGui, FolderAndTextCallsFillTheBlockAndReturnTheChoice) {
  std::vector<cls_Connect> seen;
  const auto keep = [&](const char* button) {
    return [&seen, button](Form& shownForm) {
      seen.push_back(static_cast<frm_DialogPath&>(shownForm).CONNECT());
      // An empty button name clicks nothing, so the host closes the window.
      if (*button) static_cast<QAbstractButton*>(shownForm.control(button))->click();
    };
  };
  ScriptedDialogHost host;
  host.add("frm_DialogPath", keep("but_OK"));
  host.add("frm_DialogPath", keep("but_Abort"));
  host.add("frm_DialogPath", keep(""));
  host.add("frm_DialogText click but_OK");
  host.add("frm_DialogText click but_OK");
  host.add("frm_DialogText click but_OK");
  DialogHostScope scope(host);

  // An empty title is replaced by the default seen in seen[0].
  EXPECT_EQ(DIALOG().FOLDER(u"", u"D:\\"), u"D:\\");
  EXPECT_EQ(DIALOG().FOLDER(u"Wohin?", u"D:\\"), u"");
  EXPECT_EQ(DIALOG().FOLDER(), u"");  // closed
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].DLG_TITLE, T("Pfad auswählen"));
  EXPECT_EQ(seen[0].FILE_PATH, u"D:\\");
  EXPECT_EQ(seen[1].DLG_TITLE, u"Wohin?");

  DIALOG().TEXT(u"Hallo");
  // An explicit empty title stays empty, while an omitted one becomes "Info:".
  DIALOG().TEXT(u"Hallo", u"");
  DIALOG().TEXT(u"Hallo", u"Notizen");
  std::vector<std::string> captions;
  for (const forms::DialogLogEntry& entry : host.log()) {
    if (entry.form == "frm_DialogText") captions.push_back(entry.caption.toStdString());
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Info:", "", "Notizen"}));
  // All six answers were used, three folder windows and three text windows.
  EXPECT_EQ(host.pending(), 0);
}
