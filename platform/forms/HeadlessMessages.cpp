/*
 * Installs a Qt message handler that drops the offscreen platform's window warnings when their
 * text matches exactly and passes every other message to the handler that was installed before.
 */
#include "platform/forms/HeadlessMessages.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <array>

namespace vix::forms {

namespace {

// The texts of QPlatformWindow's defaults, which the offscreen platform does not override.
constexpr std::array<const char*, 8> kWindowWarnings{{
    "This plugin does not support raise()",
    "This plugin does not support lower()",
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support setting window opacity",
    "This plugin does not support setting window masks",
    "This plugin does not support grabbing the keyboard",
    "This plugin does not support grabbing the mouse",
    "This plugin does not support setParent!",
}};

QtMessageHandler previousHandler = nullptr;

void filter(QtMsgType pType, const QMessageLogContext& pContext, const QString& pMessage) {
  // Only warnings are filtered; a message of any other type passes even when its text matches.
  if (pType == QtWarningMsg && isHeadlessWindowWarning(pMessage)) return;
  previousHandler(pType, pContext, pMessage);
}

}  // namespace

bool isHeadlessWindowWarning(const QString& pMessage) {
  for (const char* text : kWindowWarnings) {
    if (pMessage == QLatin1String(text)) return true;
  }
  return false;
}

void dropHeadlessWindowWarnings() {
  // A non-null previousHandler means the filter is already installed, so a second call does
  // nothing; on any other platform nothing is installed.
  if (previousHandler || QGuiApplication::platformName() != QLatin1String("offscreen")) return;
  // Qt hands back its default handler when none was installed.
  previousHandler = qInstallMessageHandler(filter);
}

}  // namespace vix::forms
