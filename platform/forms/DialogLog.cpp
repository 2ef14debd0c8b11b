/*
 * Builds one tab-separated line per shown window and appends it to a log file. It also keeps a
 * process-wide chain of the windows still shown. Each PendingWindowLine links itself in as the
 * innermost on construction and unlinks itself on destruction. writePendingWindowLines walks the
 * chain from the innermost outwards, so a process that ends inside a window still logs it.
 */
#include "platform/forms/DialogLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/forms/Form.h"

namespace vix::forms {

namespace {
PendingWindowLine*& innermostWindowLine() {
  static PendingWindowLine* innermost = nullptr;
  return innermost;
}

QString oneLine(QString text) {
  // "\r\n" is replaced first so that a CR LF pair becomes one "\n" instead of two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
  text.replace('\r', QStringLiteral("\\n"));
  text.replace('\n', QStringLiteral("\\n"));
  text.replace('\t', ' ');
  return text;
}
}  // namespace

QString DialogLogEntry::line() const {
  QStringList labelTexts;
  for (const QString& label : labels) labelTexts << oneLine(label);
  return oneLine(form) + '\t' + oneLine(caption) + '\t' + labelTexts.join(QStringLiteral(" | ")) + '\t' +
         oneLine(actions.join(QStringLiteral("; ")));
}

DialogLogEntry describeWindow(const Form& form) {
  return {form.formName(), form.windowTitle(), form.labelTexts(), {}};
}

bool DialogLogFile::append(const DialogLogEntry& entry) {
  const QByteArray bytes = (entry.line() + '\n').toUtf8();
  const QByteArray path = path_.toLocal8Bit();
  // O_APPEND puts each line at the current end of the file. O_NOFOLLOW makes the open fail when
  // the path is a symbolic link.
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  bool ok = fd >= 0;
  if (ok) {
    ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    // A failing close also fails the line, as does a write shorter than the line.
    ok = (::close(fd) == 0) && ok;
  }
  // Only the first failure of this file object is reported. Later failures just return false.
  if (!ok && !warned_) {
    warned_ = true;
    std::fprintf(stderr, "VIX_DIALOG_LOG: cannot write %s: %s\n", path.constData(), std::strerror(errno));
  }
  return ok;
}

PendingWindowLine::PendingWindowLine(const DialogLogEntry& entry, DialogLogFile* file)
    : entry_(entry), file_(file), outer_(innermostWindowLine()) {
  // A process that ends through exit() or quick_exit() (the starter's fast end) writes them too.
  static const bool registered =
      std::atexit(writePendingWindowLines) == 0 && std::at_quick_exit(writePendingWindowLines) == 0;
  (void)registered;
  innermostWindowLine() = this;
}

PendingWindowLine::~PendingWindowLine() {
  // Modal windows close innermost first; a window shown without waiting may close at any time.
  for (PendingWindowLine** link = &innermostWindowLine(); *link; link = &(*link)->outer_) {
    // Unlinks this line wherever it sits in the chain, because a window that was not waited for
    // may close while inner ones are open.
    if (*link == this) {
      *link = outer_;
      break;
    }
  }
}

void PendingWindowLine::write() {
  // A line is written at most once. The flag is set even without a file, so the host's later
  // written() check skips it.
  if (written_) return;
  written_ = true;
  if (!file_) return;
  DialogLogEntry now = entry_;
  // The action under way when the process ended follows the actions already recorded.
  if (!current_.isEmpty()) now.actions << current_;
  file_->append(now);
}

void writePendingWindowLines() {
  for (PendingWindowLine* line = innermostWindowLine(); line; line = line->outer_) line->write();
}

}  // namespace vix::forms
