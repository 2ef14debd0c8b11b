// Qt's warnings about window operations that the offscreen platform cannot carry out (raise,
// lower, opacity, masks, keyboard and mouse grabs, size hints, reparenting), dropped in a run
// that paints offscreen: it has no screen on which they could happen, and an unattended run's
// standard error is for its own lines. Every other message goes on to the handler before.
#pragma once

#include <QString>

namespace vix::forms {

// Installs the filter when the running application's platform is the offscreen one; once.
void dropHeadlessWindowWarnings();

// Whether the filter drops this message text (a warning of the platform window).
bool isHeadlessWindowWarning(const QString& pMessage);

}  // namespace vix::forms
