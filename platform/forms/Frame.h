// A frame: a container for other controls with its own back colour, an optional caption in
// its top border, and a border that can be switched off (a plain panel).
//
// Use: auto* f = new Frame(parent); f->setCaption(u"Typ"); controls made with f as their
// parent are placed inside it.
#pragma once

#include <QWidget>

namespace vix::forms {

class Frame : public QWidget {
  Q_OBJECT

 public:
  explicit Frame(QWidget* parent = nullptr);

  QString caption() const { return caption_; }
  void setCaption(const QString& caption);
  void setBorder(bool on);
  bool border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  bool border_ = true;
};

}  // namespace vix::forms
