// The download window offscreen: its make-up, the name it hands to the file line, both progress
// bars through a real download from the loopback server (shares of the file and of the series,
// quotients that cannot be formed), shown and hidden transfers, and the fields that DOWNLOAD
// fills and DOWNLOADCLOSE returns to their first values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/winpath/WinPath.h"
#include "starter/update/frm_Download.h"
#include "starter/update/mdl_Download.h"
#include "testing/UpdateServerFixture.h"

#include "testing/GuiApp.h"

using namespace vix;

using namespace vix::starter;
using vix::testing::ScratchFolder;
using vix::testing::UpdateServer;

namespace {

class DownloadWindowGui : public ::testing::Test {
 protected:
  void SetUp() override {
    useGuiApp();
    DOWNLOADCLOSE();
    saved_ = downloadSetup();
    downloadSetup().retryWaitSeconds = 0;
    // What the window shows as each transfer starts.
    downloadSetup().fileLine = [this](const Text& pLine) {
      const frm_Download& form = downloadWindow();
      starts_.push_back({toUtf8(pLine), form.bar_Current->value(), form.bar_Total->value()});
    };
    std::filesystem::create_directories(root_.at("update"));
    std::ofstream(root_.at("update/data.bin"), std::ios::binary) << std::string(70000, 'd');
  }
  void TearDown() override {
    DOWNLOADCLOSE();
    downloadSetup() = saved_;
  }

  Variant fetch(int32_t pSize, int32_t pSizeCur, int32_t pSizeTotal, bool pHidden = false,
                const std::string& pPath = "/update/data.bin") {
    return DOWNLOAD(fromUtf8(server_.url(pPath)), winpath::toWindows(target_.at("data.bin")), 0, pSize, 2, 3,
                    pSizeCur, pSizeTotal, pHidden, u"", u"", u"Apps\\Daten\\data.bin");
  }

  struct Start {
    std::string line;
    float current;
    float total;
  };
  ScratchFolder root_{"vix-download-root"};
  ScratchFolder target_{"vix-download-target"};
  UpdateServer server_{root_.path(), UpdateServer::Scheme::http};
  std::vector<Start> starts_;
  DownloadSetup saved_;
};

TEST_F(DownloadWindowGui, MakeUp) {
  frm_Download& form = downloadWindow();
  EXPECT_EQ(form.formName(), "frm_Download");
  EXPECT_EQ(form.windowTitle(), "Download");
  EXPECT_EQ(form.clientWidth(), 402);
  EXPECT_EQ(form.clientHeight(), 243);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.isLoaded());
  EXPECT_FALSE(form.isVisible());  // loaded, not shown
  const std::pair<const char*, const char*> labels[] = {
      {"lab_Title", "Download läuft"}, {"Label4", "Die Dateien für das Update werden nun heruntergeladen."},
      {"Label1", "Aktuelle Datei:"},   {"Label2", "Gesamt:"},
      {"Label3", "Lade Datei:"},       {"lab_File", "- - - -"},
  };
  for (const auto& [name, text] : labels) {
    auto* label = qobject_cast<forms::Label*>(form.control(QString::fromLatin1(name)));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text(), QString::fromUtf8(text)) << name;
  }
  for (forms::ProgressBar* bar : {form.bar_Current, form.bar_Total}) {
    EXPECT_EQ(bar->min(), 0);
    EXPECT_EQ(bar->max(), 100);
    EXPECT_EQ(bar->value(), 0);
  }
  EXPECT_EQ(form.but_Abort->text(), "&Abbruch");
  EXPECT_EQ(form.cancelButton(), form.but_Abort);
  for (const char* name : {"pic_Header", "Image1", "Image2", "Picture2"}) {
    EXPECT_NE(form.control(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(form.but_Abort->parentWidget(), form.Picture2);
}

TEST_F(DownloadWindowGui, DisplayName) {
  const std::string forty(40, 'a');
  const std::string fortyOne = "b" + forty;
  struct Case {
    std::string name;
    int32_t fileCur, filesTotal;
    std::string shown;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {forty, 0, 0, forty},
      {fortyOne, 0, 0, "..." + forty.substr(3)},
      {fortyOne, 2, 3, "..." + forty.substr(3) + " (2 von 3)"},
      {"Apps\\x.exe", 12, 0, "Apps\\x.exe"},  // no series
      {"Apps\\x.exe", 0, 1, "Apps\\x.exe (0 von 1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toUtf8(frm_Download::displayName(fromUtf8(c.name), c.fileCur, c.filesTotal)), c.shown)
        << c.name;
  }
  // Umlauts count as one character each.
  EXPECT_EQ(frm_Download::displayName(Text(41, u'ä'), 0, 0), u"..." + Text(37, u'ä'));
}

TEST_F(DownloadWindowGui, BarsShowTheFileAndTheSeries) {
  server_.setControl(R"({"rules": {"/update/nolength.bin": {"nolength": true, "body": "update/data.bin"}}})");
  constexpr float kSomewhere = -1;  // a share of the file's first pieces: only its range is known
  struct Case {
    const char* path;
    int32_t size, sizeCur, sizeTotal;
    float current, total;
  };
  const Case cases[] = {
      {"/update/data.bin", 70000, 30000, 200000, 100, 50},  // 100 / 200000 × (70000 + 30000)
      {"/update/data.bin", 70000, 0, 0, 100, 100},          // the file alone: the series is the file
      {"/update/data.bin", 0, 0, 140000, 100, 50},          // the announced length stands in for the size
      {"/update/nolength.bin", 0, 0, 0, 0, 0},              // no quotient can be formed
      // Shares beyond 100 are not taken: the bars keep their last place.
      {"/update/data.bin", 35000, 0, 35000, kSomewhere, kSomewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.size) + " " + std::to_string(c.sizeCur) + " " +
                 std::to_string(c.sizeTotal));
    DOWNLOADCLOSE();
    starts_.clear();
    const Variant result = fetch(c.size, c.sizeCur, c.sizeTotal, false, c.path);
    frm_Download& form = downloadWindow();
    ASSERT_FALSE(starts_.empty());
    EXPECT_EQ(starts_[0].line, "Apps\\Daten\\data.bin (2 von 3)");
    // The file line comes first, while a new window's bars stand at 0.
    EXPECT_FLOAT_EQ(starts_[0].current, 0);
    EXPECT_FLOAT_EQ(starts_[0].total, 0);
    if (c.current == kSomewhere) {
      EXPECT_LE(form.bar_Current->value(), 100);
      EXPECT_LE(form.bar_Total->value(), 100);
    } else {
      EXPECT_FLOAT_EQ(form.bar_Current->value(), c.current);
      EXPECT_FLOAT_EQ(form.bar_Total->value(), c.total);
    }
    EXPECT_EQ(form.lab_File->text(), "- - - -");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(result.toBool());
  }
}

TEST_F(DownloadWindowGui, FieldsOfTheLastTransferUntilClosed) {
  EXPECT_TRUE(fetch(70000, 100, 200000, true).toBool());
  frm_Download& form = downloadWindow();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.DONE);
  EXPECT_TRUE(form.SUCCESS);
  EXPECT_FALSE(form.ABORTED);
  EXPECT_EQ(toUtf8(form.REMOTEFILE), server_.url("/update/data.bin"));
  EXPECT_EQ(form.LOCALFILE, winpath::toWindows(target_.at("data.bin")));
  EXPECT_EQ(form.LOCALFILEPLAIN, u"Apps\\Daten\\data.bin");
  EXPECT_EQ(form.size, 70000);
  EXPECT_EQ(form.FILECUR, 2);
  EXPECT_EQ(form.FILESTOTAL, 3);
  EXPECT_EQ(form.SIZECUR, 100);
  EXPECT_EQ(form.SIZETOTAL, 200000);
  // A plain reply for a file went to the file as it came, not into CONTENT.
  EXPECT_EQ(form.CONTENT, "");

  // A later returned reply leaves no target.
  EXPECT_EQ(
      DOWNLOAD(fromUtf8(server_.url("/update/data.bin")), u"DIRECT", 0, 0, 0, 0, 0, 0, false, u"u", u"p", u"")
          .toText()
          .size(),
      70000u);
  EXPECT_EQ(form.LOCALFILE, u"");
  EXPECT_EQ(form.UserName, u"u");
  EXPECT_EQ(form.PASSWORD, u"p");
  EXPECT_TRUE(form.isVisible());

  DOWNLOADCLOSE();
  frm_Download& fresh = downloadWindow();
  EXPECT_FALSE(fresh.DONE);
  EXPECT_TRUE(fresh.REMOTEFILE.empty());
  EXPECT_TRUE(fresh.CONTENT.empty());
  EXPECT_EQ(fresh.size, 0);
  EXPECT_EQ(fresh.bar_Total->value(), 0);
}

}  // namespace
