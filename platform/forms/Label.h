// A label as the form runtime has it: text drawn in the label's font and fore colour, with
// word wrap and auto size measured from the real font, an optional "&" access key.
//
// Use: auto* l = new Label(parent); l->setWordWrap(true); l->setAutoSize(true);
// l->setText(u"..."). With auto size and word wrap the label keeps its width and takes the
// height of its lines, widening only for a word longer than the width; with auto size alone
// it takes the width and height of its longest line and its lines.
#pragma once

#include <QWidget>

#include <cstdint>

namespace vix::forms {

class Label : public QWidget {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setWordWrap(bool on);
  bool wordWrap() const { return wordWrap_; }
  void setAutoSize(bool on);
  bool autoSize() const { return autoSize_; }
  void setAlignment(Qt::Alignment alignment);
  // Transparent labels let their container's background show (the runtime's BackStyle 0).
  void setTransparent(bool on);
  // "&" marks the access key unless mnemonics are off (then it is shown as it stands).
  void setUseMnemonic(bool on);

  // A one-line label of a fixed size that cannot hold its text shows it cut with "…" and the
  // whole text as its tooltip.
  void setElideText(bool on);
  bool elidesText() const { return elide_; }
  // Whether the text is shown cut now.
  bool isCut() const;
  // The size the text needs at the given width (word wrap) or on its own lines.
  QSize textSize(int width) const;
  // Applies auto size now (it also runs on every change of text, font or wrap).
  void refresh();
  // The label's place in the order the process made its labels, which their stack no longer
  // tells: a label lies under the windowed controls made before it.
  uint64_t creationIndex() const { return creationIndex_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int drawFlags() const;
  void updateCutTip();

  QString text_;
  bool wordWrap_ = false;
  bool autoSize_ = false;
  bool transparent_ = false;
  bool useMnemonic_ = true;
  bool elide_ = false;
  bool tipIsOurs_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
  uint64_t creationIndex_;
};

}  // namespace vix::forms
