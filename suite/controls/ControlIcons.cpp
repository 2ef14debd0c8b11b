#include "suite/controls/ControlIcons.h"

#include <QImageReader>

#include "platform/forms/IconTheme.h"
#include "platform/forms/QtText.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/WinPath.h"
#include "winui/DialogIcons.h"

namespace vix {

namespace {

// The native path of a path text, empty when the path layer refuses it.
std::string nativeOf(const Text& pFile) {
  try {
    return winpath::toNative(winpath::acceptPath(pFile));
  } catch (const VixError&) {
    return {};
  }
}

QImage readImage(const std::string& pNative) {
  QImageReader reader(QString::fromStdString(pNative));
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

}  // namespace

forms::PictureRef hLoadPictureFile(const Text& pFile) {
  if (pFile.empty()) return nullptr;
  const std::string native = nativeOf(pFile);
  if (native.empty()) return nullptr;
  const QImage image = readImage(native);
  if (image.isNull()) return nullptr;
  return std::make_shared<forms::Picture>(QPixmap::fromImage(image));
}

QPixmap hControlIcon(const Text& pName, int pSize, forms::IconShade pShade) {
  if (trim(pName).empty()) return {};
  if (const forms::PictureRef file = hLoadPictureFile(pName)) {
    return file->pixmap().scaled(pSize, pSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  // The icon path's base name is the key of the dialogs' icon table; "OK" is its yes image.
  Text key = pName.substr(pName.find_last_of(u"\\/") == Text::npos ? 0 : pName.find_last_of(u"\\/") + 1);
  if (const size_t dot = key.rfind(u'.'); dot != Text::npos) key.resize(dot);
  QString theme = frm_ResourceIcons::themeName(toQString(upper(key) == u"OK" ? u"yes" : key));
  if (theme.isEmpty()) theme = toQString(lower(key));
  // The theme's exit icon is red, which vanishes on the dark red face of a quit button; on a
  // dark face its light power symbol stands for the same.
  if (pShade == forms::IconShade::ForDarkGround && theme == QLatin1String("application-exit"))
    theme = QStringLiteral("system-shutdown");
  return forms::themeIcon(theme, pSize, pShade);
}

}  // namespace vix
