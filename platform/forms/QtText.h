// The suite's Text (UTF-16) to and from Qt's QString, for every place where a text meets a
// widget, a painter or a Qt call: the code units are copied as they are, in both directions.
#pragma once

#include <QString>
#include <QStringView>

#include "platform/runtime/Text.h"

namespace vix {

// A plain copy: unlike QString::fromStdU16String, a leading U+FEFF stays and a leading
// U+FFFE does not turn the rest around; lone surrogates and NULs stay too.
inline QString toQString(TextView text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

inline Text toText(QStringView text) {
  return Text(text.utf16(), static_cast<std::size_t>(text.size()));
}

}  // namespace vix
