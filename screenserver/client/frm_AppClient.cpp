#include "screenserver/client/frm_AppClient.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPointer>

#include "platform/forms/Controls.h"
#include "screenserver/client/cClient.h"
#include "suite/core/CoreNetwork.h"
#include "suite/vixdraw/VixDraw.h"

namespace vix::screenserver {

namespace {

constexpr size_t kMarkerSpan = 100;
const QColor kGrey(128, 128, 128);

}  // namespace

frm_AppClient::frm_AppClient(cClient& pClient) : Form(QStringLiteral("frm_AppClient")), client_(pClient) {
  setBorder(Border::None);
  forms::setBackColor(*this, kGrey);
  tmr_Poll = new forms::Timer(this);
  tmr_Poll->setObjectName(QStringLiteral("tmr_Poll"));
  tmr_Poll->setEnabled(false);
  tmr_Poll->setInterval(kInterval);
  connect(tmr_Poll, &forms::Timer::tick, this, [this] { tmr_Poll_Timer(); });
}

frm_AppClient::~frm_AppClient() = default;

void frm_AppClient::showWindow() {
  showModeless();
  if (unloadAtOnce_) unload();
}

void frm_AppClient::onLoad() {
  client_.ACTIVE = true;
  setWindowState(windowState() | Qt::WindowMaximized);
  // The question for the address lets events run; a tick during it would ask a second time,
  // and the emptier of the two answers, given last, would close the window.
  if (client_.SERVERIP().empty()) {
    unloadAtOnce_ = true;
    return;
  }
  tmr_Poll->setEnabled(true);
}

void frm_AppClient::onUnload() {
  if (unloaded_) return;
  unloaded_ = true;
  tmr_Poll->setEnabled(false);
  client_.ACTIVE = false;
  client_.INFOUPDATE();
}

QImage frm_AppClient::liveImage(const std::string& pData) {
  if (pData.substr(0, kMarkerSpan).find("JFIF") == std::string::npos) return {};
  QByteArray bytes = QByteArray::fromRawData(pData.data(), static_cast<qsizetype>(pData.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  // The size the file announces, read from its header before any pixel is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
      size.height() > kMaxSide || int64_t(size.width()) * size.height() > kMaxPixels)
    return {};
  QImage image;
  if (!reader.read(&image) || image.width() != size.width() || image.height() != size.height()) return {};
  return image;
}

void frm_AppClient::tmr_Poll_Timer() {
  tmr_Poll->setEnabled(false);
  // The window may be closed (and another opened) while the download lets events run.
  QPointer<frm_AppClient> self(this);
  if (!vCanvas) vCanvas = vixDraw().factory().surface();
  vCanvas->bind(this);
  const Text server = client_.SERVERIP();
  if (!self || unloaded_) return;
  std::string data;
  if (!server.empty()) {
    data = core().net().download(u"http://" + server + u"/screenserver/screenshot.jpg", kMaxBytes, kSeconds);
  }
  if (!self || unloaded_) return;
  const QImage image = liveImage(data);
  if (!image.isNull()) {
    DrawImage picture;
    picture.take(image);
    vCanvas->backColor(vixDraw().factory().color(u"#888888"));
    vCanvas->drawImage(picture, 1);
    vCanvas->flush();
    shown_ = image;
  }
  tmr_Poll->setEnabled(true);
}

}  // namespace vix::screenserver
