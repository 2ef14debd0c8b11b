/*
 * Gives the dialog forms their shared look. hDialogLook sets border, colours, font and client
 * size. hMakeSidebar paints a side bar and docks it at the right edge. hSidebarButton places
 * buttons with their small icons on that bar. dock reads the form's current client size each time
 * it is called.
 */
#include "winui/DialogLook.h"

#include <QLinearGradient>
#include <QPainter>

#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"

namespace vix {

void hDialogLook(forms::Form& prForm, int pClientWidth, int pClientHeight) {
  prForm.setBorder(forms::Form::Border::FixedDialog);
  prForm.setSystemMenu(false);
  prForm.setStartPosition(forms::Form::StartPosition::CentreScreen);
  forms::setBackColor(prForm, kDialogBack);
  forms::setForeColor(prForm, Qt::white);
  prForm.setFont(forms::defaultFont());
  prForm.setClientSize(pClientWidth, pClientHeight);
}

void DialogSidebar::dock(const forms::Form& pForm) const {
  // The holder is kSidebarWidth (117) pixels wide and spans the full client height at the right
  // edge.
  holder->setGeometry(pForm.clientWidth() - kSidebarWidth, 0, kSidebarWidth, pForm.clientHeight());
}

DialogSidebar hMakeSidebar(forms::Form& prForm) {
  DialogSidebar sidebar;
  sidebar.holder = new forms::PictureBox(&prForm);
  forms::nameControl(*sidebar.holder, QStringLiteral("bar_SidebarHolder"));
  sidebar.holder->setBackColor(kDialogBack);
  sidebar.bar = new forms::PictureBox(sidebar.holder);
  forms::nameControl(*sidebar.bar, QStringLiteral("bar_Sidebar"));
  // The bar starts 16 pixels above the holder's top and is 173 pixels wide, wider than its holder.
  sidebar.bar->setGeometry(0, -16, 173, 733);
  sidebar.bar->setBackColor(kDialogBack);
  // Our own artwork: a light bar that falls off gently downwards, so the theme's dark button
  // icons stand out, and the separator line (line_Sidebar) along its left edge.
  QImage& image = sidebar.bar->image();
  QPainter painter(&image);
  // The gradient covers the top 240 pixels, and below that its end colour continues.
  QLinearGradient fall(0, 0, 0, 240);
  fall.setColorAt(0, QColor(242, 242, 242));
  fall.setColorAt(1, QColor(214, 214, 214));
  painter.fillRect(image.rect(), fall);
  painter.setPen(QColor(32, 32, 32));
  painter.drawLine(0, 0, 0, image.height());
  painter.setPen(QColor(160, 160, 160));
  painter.drawLine(1, 0, 1, image.height());
  // Painting must end before the image is shown or the bar is docked.
  painter.end();
  sidebar.dock(prForm);
  return sidebar;
}

forms::Button* hSidebarButton(DialogSidebar& prSidebar, forms::Image*& pcIcon, int pTop, bool pBold) {
  auto* button = new forms::Button(prSidebar.bar);
  button->setGeometry(32, pTop, 77, 25);
  button->setFont(forms::font(QStringLiteral("Tahoma"), 8.25, pBold));
  pcIcon = new forms::Image(prSidebar.bar);
  // The icon sits 8 pixels from the left edge and 4 pixels below the button's top, and it starts
  // hidden.
  pcIcon->setGeometry(8, pTop + 4, 16, 16);
  pcIcon->hide();
  return button;
}

}  // namespace vix
