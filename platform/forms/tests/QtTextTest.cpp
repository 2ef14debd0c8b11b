/*
 * Checks that conversion between Text and QString keeps every UTF-16 code unit as it is, including
 * embedded NUL, lone surrogates and byte order marks. units() reads a QString's raw code units, so
 * the comparison does not depend on the conversions under test.
 */
#include "platform/forms/QtText.h"

#include <gtest/gtest.h>

#include <QList>

using namespace vix;

namespace {

// The code units of a QString, to compare them with a text's one by one.
Text units(const QString& text) {
  Text out;
  for (QChar ch : text) out.push_back(ch.unicode());
  return out;
}

}  // namespace

TEST(QtText, EveryCodeUnitCrossesBothWays) {
  struct Case {
    const char* name;
    Text text;
  };
  const Case cases[] = {
      {"empty", Text()},
      {"plain", u"Verbunden mit 10.0.0.5"},
      {"umlauts and the euro", u"Grüße, 5 €"},
      {"surrogate pair", u"a\U0001F600b"},
      {"embedded NUL", Text(u"vor\0nach", 8)},
      {"lone high surrogate", Text(u"a\xD800") + u"b"},
      {"lone low surrogate at the end", Text(u"a") + Text(1, u'\xDC00')},
      {"leading byte order mark", u"\uFEFFText"},
      {"leading reversed byte order mark", u"\uFFFEText"},
      {"Windows line end", u"eins\r\nzwei"},
  };
  for (const Case& c : cases) {
    const QString q = toQString(c.text);
    // Equal sizes show no unit was dropped or added: the embedded-NUL case keeps all 8.
    EXPECT_EQ(q.size(), static_cast<qsizetype>(c.text.size())) << c.name;
    EXPECT_EQ(units(q), c.text) << c.name;
    EXPECT_EQ(toText(q), c.text) << c.name;
  }
}

TEST(QtText, SurrogatePairIsOneCharacterForQt) {
  const QString q = toQString(u"\U0001F600");
  // The pair stays two code units, yet Qt reads them as the single code point 0x1F600.
  ASSERT_EQ(q.size(), 2);
  EXPECT_TRUE(q[0].isHighSurrogate());
  EXPECT_TRUE(q[1].isLowSurrogate());
  EXPECT_EQ(q.toUcs4(), QList<uint>{0x1F600});
  EXPECT_EQ(toText(QString::fromUcs4(U"\U0001F600", 1)), u"\U0001F600");
}

TEST(QtText, PartsOfATextAndOfAString) {
  const Text whole = u"C:\\Briefe\\Alt";
  EXPECT_EQ(toQString(TextView(whole).substr(3, 6)), QStringLiteral("Briefe"));
  EXPECT_EQ(toQString(u"literal"), QStringLiteral("literal"));
  const QString path = QStringLiteral("C:\\Briefe\\Alt");
  EXPECT_EQ(toText(QStringView(path).mid(10)), u"Alt");
  EXPECT_EQ(toText(QStringView()), Text());
  EXPECT_TRUE(toQString(TextView()).isEmpty());
}
