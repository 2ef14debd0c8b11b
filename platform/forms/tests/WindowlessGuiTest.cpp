// The stacking of windowless controls: labels and images lie under every windowed sibling,
// made before or after them, and keep their own order among themselves; the layout check
// finds one that was raised over a windowed control anyway.
#include <gtest/gtest.h>

#include <QFrame>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/Label.h"
#include "platform/forms/LayoutCheck.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Windowless.h"
#include "testing/GuiApp.h"

using namespace vix::forms;

namespace {

// The names of the form's child controls from the bottom of the stack up.
std::vector<std::string> stackOf(const QWidget& pContainer) {
  std::vector<std::string> names;
  for (const QObject* child : pContainer.children()) {
    if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->objectName().isEmpty())
      names.push_back(w->objectName().toStdString());
  }
  return names;
}

template <class T>
T* made(QWidget& pParent, const char* pName, QRect pPlace) {
  auto* control = new T(&pParent);
  control->setObjectName(QString::fromLatin1(pName));
  control->setGeometry(pPlace);
  return control;
}

}  // namespace

TEST(WindowlessGui, LieUnderEveryWindowedSiblingWhateverTheOrderTheyWereMadeIn) {
  useGuiApp();
  Form form(QStringLiteral("frm_Test"));
  form.setClientSize(300, 200);
  const QRect corner(10, 10, 120, 40);
  made<Label>(form, "lab_Before", corner)->setText(QStringLiteral("vorher"));
  made<Button>(form, "but_A", QRect(20, 20, 60, 24));
  made<Label>(form, "lab_After", corner)->setText(QStringLiteral("nachher"));
  made<Image>(form, "img_After", corner);
  made<PictureBox>(form, "pic_B", QRect(90, 20, 30, 24));
  made<Label>(form, "lab_Last", corner)->setText(QStringLiteral("zuletzt"));
  EXPECT_EQ(stackOf(form),
            (std::vector<std::string>{"lab_Before", "lab_After", "img_After", "lab_Last", "but_A", "pic_B"}));
  // What a click at a control's centre reaches.
  form.show();
  EXPECT_EQ(form.childAt(QPoint(50, 32)), form.control(QStringLiteral("but_A")));
  EXPECT_EQ(form.childAt(QPoint(105, 32)), form.control(QStringLiteral("pic_B")));
  EXPECT_EQ(form.childAt(QPoint(15, 45)), form.control(QStringLiteral("lab_Last")));

  // A label moved into another container lies under that one's windowed controls too.
  auto* box = made<PictureBox>(form, "pic_Box", QRect(150, 100, 140, 80));
  made<Button>(*box, "but_Inner", QRect(10, 10, 60, 24));
  auto* moved = static_cast<Label*>(form.control(QStringLiteral("lab_Before")));
  moved->setParent(box);
  moved->setGeometry(0, 0, 140, 80);
  EXPECT_EQ(stackOf(*box), (std::vector<std::string>{"lab_Before", "but_Inner"}));

  // A shape drawn with a plain widget is made windowless by its form.
  auto* shape = made<QFrame>(form, "shp_Frame", QRect(5, 5, 290, 190));
  makeWindowless(*shape);
  EXPECT_EQ(stackOf(form).front(), "lab_After");
  EXPECT_EQ(stackOf(form)[3], "shp_Frame");
}

TEST(WindowlessGui, TheLayoutCheckFindsOneRaisedOverAWindowedControl) {
  useGuiApp();
  Form form(QStringLiteral("frm_Test"));
  form.setClientSize(300, 200);
  auto* button = made<Button>(form, "but_Close", QRect(230, 4, 20, 20));
  button->setText(QStringLiteral("x"));
  auto* label = made<Label>(form, "lab_App", QRect(4, 8, 245, 29));
  label->setText(QStringLiteral("- Starte -"));
  setStacked(*button);  // laid over each other on purpose
  form.show();
  EXPECT_TRUE(checkLayout(form).empty());

  label->raise();
  const std::vector<LayoutFault> faults = checkLayout(form);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].kind, LayoutFault::Kind::Overlap);
  EXPECT_EQ(faults[0].control.toStdString(), "frm_Test/lab_App");
  EXPECT_EQ(faults[0].detail.toStdString(),
            "lies over the clicks of frm_Test/but_Close (4,8 245x29 and 230,4 20x20)");
}
