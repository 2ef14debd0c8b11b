// A window of the suite: a top-level dialog with the form runtime's border styles, start-up
// positions, default and cancel buttons, and its load, first-paint and unload steps.
//
// Use: derive, make the controls in the constructor (named as the form declares them, see
// Controls.h), fill them in onLoad(). Show with showModal() (through the dialog host, so tests
// and scripted runs answer it) or showModeless(); a button handler ends the window with
// unload(). Geometry is in pixels (Qt) or twips (setClientSizeTwips, moveTwips).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QAbstractButton>

namespace vix::forms {

class Form : public QDialog {
  Q_OBJECT

 public:
  enum class Border { None, FixedSingle, Sizable, FixedDialog };
  enum class StartPosition { Manual, CentreScreen, CentreOwner };

  // name: the form's name as the suite declares it ("frm_DialogMessage"); the scripted hosts
  // and the dialog log know the window by it.
  explicit Form(const QString& name, QWidget* owner = nullptr);
  ~Form() override;

  QString formName() const { return objectName(); }

  // Border style and title bar buttons; set before the window is first shown.
  void setBorder(Border border);
  Border border() const { return border_; }
  void setSystemMenu(bool on);  // the runtime's ControlBox: system menu and close button
  bool systemMenu() const { return systemMenu_; }
  void setStartPosition(StartPosition position) { startPosition_ = position; }

  // Client area in pixels; a fixed border keeps the window at that size.
  void setClientSize(int width, int height);
  int clientWidth() const { return width(); }
  int clientHeight() const { return height(); }
  // Height and width of the window's frame and title (0 while it has none, as offscreen).
  int nonClientHeight() const;
  int nonClientWidth() const;
  // The same in twips: the client size, the outer position.
  void setClientSizeTwips(double width, double height);
  void moveTwips(double left, double top);
  void centreOnScreen();
  void centreOnOwner();

  // Enter clicks the default button unless a button has the focus; Escape clicks the
  // cancel button. A hidden or disabled button does not answer its key.
  void setDefaultButton(QAbstractButton* button);
  void setCancelButton(QAbstractButton* button);
  QAbstractButton* defaultButton() const { return defaultButton_; }
  QAbstractButton* cancelButton() const { return cancelButton_; }

  // Runs onLoad() once; showing does it too.
  void load();
  bool isLoaded() const { return loaded_; }
  // Shows the window modally through the current dialog host; returns once it has closed.
  void showModal();
  // Shows the window and returns at once.
  void showModeless();
  // Closes the window as its close key would; a handler may refuse (onQueryUnload).
  void unload();
  // True while unload() closes the window (the program's own unload); a close request of the
  // window manager (Alt+F4, the close box) comes without it.
  bool unloadingByCode() const { return unloadingByCode_; }
  bool hasPainted() const { return painted_; }

  // A control by its name (case-insensitive; arrays as "name(index)"), or null.
  QWidget* control(const QString& name) const;
  // The texts of the visible labels, in the order the form made them.
  QStringList labelTexts() const;

  // Applies the start position (the hosts call it before showing).
  void placeForShowing();

 Q_SIGNALS:
  void firstPainted();
  void unloaded();

 protected:
  virtual void onLoad() {}
  virtual void onFirstPaint() {}
  // Return false to keep the window open.
  virtual bool onQueryUnload() { return true; }
  virtual void onUnload() {}

  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void centre();
  void applyFlags();

  Border border_ = Border::Sizable;
  bool systemMenu_ = true;
  StartPosition startPosition_ = StartPosition::Manual;
  bool loaded_ = false;
  bool unloadingByCode_ = false;
  bool painted_ = false;
  bool placed_ = false;
  bool framed_ = false;
  QPointer<QAbstractButton> defaultButton_;
  QPointer<QAbstractButton> cancelButton_;
};

}  // namespace vix::forms
