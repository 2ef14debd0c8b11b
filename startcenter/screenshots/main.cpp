// Renders the start center offscreen to PNG files, from the real window on the example suite's
// database and icons: vix_startcenter_screenshots <folder> writes startcenter-favorites.png,
// startcenter-apps.png and startcenter-tools.png.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/forms/Screenshots.h"
#include "startcenter/frm_AppMain.h"

using namespace vix;

using namespace vix::startcenter;
namespace fs = std::filesystem;

namespace {

// The example suite's tree with its icons, in a folder removed again with the object.
class PictureSuite {
 public:
  PictureSuite() {
    std::string pattern = (fs::temp_directory_path() / "vix-startcenter-pictures-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    root_ = pattern;
    fs::copy(VIX_SOURCE_DIR "/examples/suite", root_, fs::copy_options::recursive);
    fs::copy(VIX_BIN_DIR "/startcenter-artwork", root_, fs::copy_options::recursive);
    fs::create_directories(root_ / "registry");
    ::unsetenv("KEL_MORVANE");
    ::setenv("MORVANE", root_.c_str(), 1);
    ::setenv("VIX_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
  }
  ~PictureSuite() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  bool ready() const { return !root_.empty(); }

 private:
  fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  return forms::screenshotMain(argc, argv, "vix_startcenter_screenshots", [](const QString& folder) {
    PictureSuite suite;
    if (!suite.ready()) return false;
    frm_AppMain form([] {});
    form.databaseLibrary = VIX_BIN_DIR;
    bool ok = forms::saveFormPicture(form, folder, QStringLiteral("startcenter-favorites"));
    form.opt_Category->selectedId(u"APP");
    ok &= forms::saveFormPicture(form, folder, QStringLiteral("startcenter-apps"));
    form.opt_Category->selectedId(u"TOOL");
    ok &= forms::saveFormPicture(form, folder, QStringLiteral("startcenter-tools"));
    return ok;
  });
}
