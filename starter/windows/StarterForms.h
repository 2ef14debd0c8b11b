// What the starter's own windows share in their make-up: the fixed tool window, the header
// picture with its theme icon, the transparent labels and the buttons of the bottom bar.
#pragma once

#include <QRect>
#include <QString>

namespace vix::forms {
class Button;
class Form;
class Label;
class PictureBox;
}  // namespace vix::forms

class QWidget;

namespace vix::starter {

// A fixed tool window centred on the screen: a small title with the close box only, no button
// in the task bar, the default font and a client area of pWidth × pHeight twips.
void hToolWindow(forms::Form& prForm, const QString& pCaption, double pWidthTwips, double pHeightTwips);
// The header picture pic_Header across the top of prForm, with the theme icon pIcon (the image
// img_Header) at its right.
forms::PictureBox* hHeaderPicture(forms::Form& prForm, int pWidth, int pHeight, const QString& pIcon);
// A named transparent label.
forms::Label* hFormLabel(QWidget& prParent, const char* pName, const QString& pText, const QRect& pPlace);
// A named button of the bottom bar, 92 × 25 pixels at pLeft.
forms::Button* hBarButton(QWidget& prParent, const char* pName, const QString& pCaption, int pLeft);

}  // namespace vix::starter
