// One on-screen notice of the engine: a small frameless window above all others, in the
// lower right corner of the primary screen, that never takes the focus and closes itself.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace vix {

class OSDNotice : public QWidget {
  Q_OBJECT

 public:
  // pSeconds 0 or less: the notice stays until it is closed.
  OSDNotice(const QString& pText, int32_t pKind, int32_t pSeconds);

  int32_t kind() const { return kind_; }
  QString text() const { return lab_Text->text(); }
  // Shows the notice without activating it and starts its own end.
  void showNotice();

 Q_SIGNALS:
  void closed();

 protected:
  void closeEvent(QCloseEvent* pEvent) override;

 private:
  void hPlace();

  QLabel* lab_Text;
  QTimer tmr_Close;
  int32_t kind_;
};

}  // namespace vix
