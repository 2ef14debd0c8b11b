/*
 * Builds the parts that the starter's forms share. hToolWindow sets up the form itself; each other
 * helper creates a child control under the widget passed in, names it through nameControl, places
 * it in pixels and returns the raw pointer, whose lifetime follows its Qt parent.
 */
#include "starter/windows/StarterForms.h"

#include <algorithm>
#include <memory>

#include "platform/forms/Button.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Form.h"
#include "platform/forms/IconTheme.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/Picture.h"
#include "platform/forms/PictureBox.h"
#include "starter/windows/StarterArtwork.h"

namespace vix::starter {

void hToolWindow(forms::Form& prForm, const QString& pCaption, double pWidthTwips, double pHeightTwips) {
  prForm.setBorder(forms::Form::Border::FixedDialog);
  prForm.setStartPosition(forms::Form::StartPosition::CentreScreen);
  // Only the window type bits are replaced by Qt::Tool; the form's other flag bits are kept.
  prForm.setWindowFlags((prForm.windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  prForm.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  prForm.setWindowTitle(pCaption);
  prForm.setFont(forms::defaultFont());
  prForm.setClientSizeTwips(pWidthTwips, pHeightTwips);
}

forms::PictureBox* hHeaderPicture(forms::Form& prForm, int pWidth, int pHeight, const QString& pIcon) {
  auto* header = new forms::PictureBox(&prForm);
  forms::nameControl(*header, QStringLiteral("pic_Header"));
  header->setGeometry(0, 0, pWidth, pHeight);
  header->setPicture(std::make_shared<forms::Picture>(hHeaderBand(pWidth, pHeight)));
  // The icon stands in the band's right corner, clear of the header's texts.
  const int iconSize = std::min(32, pHeight - 12);
  auto* icon = new forms::Image(header);
  forms::nameControl(*icon, QStringLiteral("img_Header"));
  icon->setPixmap(forms::themeIcon(pIcon, iconSize));
  icon->setGeometry(pWidth - iconSize - 8, (pHeight - iconSize) / 2, iconSize, iconSize);
  return header;
}

forms::Label* hFormLabel(QWidget& prParent, const char* pName, const QString& pText, const QRect& pPlace) {
  auto* label = new forms::Label(&prParent);
  forms::nameControl(*label, QString::fromLatin1(pName));
  label->setGeometry(pPlace);
  label->setTransparent(true);
  label->setText(pText);
  return label;
}

forms::Button* hBarButton(QWidget& prParent, const char* pName, const QString& pCaption, int pLeft) {
  auto* button = new forms::Button(pCaption, &prParent);
  forms::nameControl(*button, QString::fromLatin1(pName));
  // A top of 10 centres the 25-pixel button in the forms' 45-pixel bars, leaving 10 pixels below
  // it.
  button->setGeometry(pLeft, 10, 92, 25);
  return button;
}

}  // namespace vix::starter
