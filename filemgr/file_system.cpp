/*
 * Holds what the file systems share: the stored path, progress reports, wildcard masks, path
 * pieces and DOS date stamps. Report shows progress and then calls ProcessMessages, so any caller
 * may see clicks handled, and AbortAll set, before it returns. Masks are meant to pass through
 * SplitMask, which normalises both halves, before MatchesMask compares them with the parts of a
 * name.
 */
#include "filemgr/file_system.h"

#include <QCoreApplication>

namespace vrk::fm {

bool AbortAll = false;

namespace {

// Being local to the function, the hook is built at first use, so it exists whenever it is set or
// called.
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void ProcessMessages() {
  if (Hook())
    Hook()();
  else if (QCoreApplication::instance())
    QCoreApplication::processEvents();
}

void SetProcessMessagesHook(std::function<void()> hook) {
  Hook() = std::move(hook);
}

void TFileSystem::SetPath(const QString& path) {
  // A POSIX root is a path of its own, not an empty text.
  if (path.size() > 1 && (path.endsWith('\\') || path.endsWith('/')))
    Path = path.left(path.size() - 1);
  else if (path == "\\")
    Path.clear();
  else
    Path = path;
}

// A root that ends in the separator gets no second one: "/" and "a" give "/a" where the separator
// is '/'.
QString TFileSystem::Join(const QString& dir, const QString& name) const {
  if (dir.endsWith(Separator())) return dir + name;
  return dir + Separator() + name;
}

void TFileSystem::ParentDir(const QString& path, QString& parent) {
  const int at = path.lastIndexOf(Separator());
  parent = at < 0 ? path : path.left(at);
}

void TFileSystem::Report(const QString& name, int pos) {
  if (View && View->HasProgress()) View->Progress(name, pos);
  ProcessMessages();
}

namespace {

// A '*' tries the rest of the mask against each remaining tail, the empty one included: "a*c"
// meets "abbc" when the tail is "c".
bool Match(const QChar* m, const QChar* mEnd, const QChar* n, const QChar* nEnd) {
  for (; m != mEnd; ++m, ++n) {
    if (*m == '*') {
      for (const QChar* t = n;; ++t) {
        if (Match(m + 1, mEnd, t, nEnd)) return true;
        if (t == nEnd) return false;
      }
    }
    if (n == nEnd) return false;
    if (*m != '?' && *m != *n) return false;
  }
  return n == nEnd;
}

}  // namespace

bool MatchesMask(const QString& mask, const QString& name) {
  if (mask.isEmpty()) return false;
  const QString m = mask.toLower(), n = name.toLower();
  return Match(m.constData(), m.constData() + m.size(), n.constData(), n.constData() + n.size());
}

void NormalizeMask(QString& mask) {
  for (;;) {
    const int a = mask.indexOf("?*"), b = mask.indexOf("*?"), c = mask.indexOf("**");
    if (a < 0 && b < 0 && c < 0) return;
    if (a >= 0) mask.remove(a, 1);
    const int b2 = mask.indexOf("*?");
    if (b2 >= 0) mask.remove(b2 + 1, 1);
    const int c2 = mask.indexOf("**");
    if (c2 >= 0) mask.remove(c2, 1);
  }
}

void SplitMask(const QString& mask, QString& nameMask, QString& extMask) {
  const int dot = mask.indexOf('.');
  if (dot < 0) {
    nameMask.clear();
    extMask = mask;
  } else {
    nameMask = mask.left(dot);
    extMask = mask.mid(dot + 1);
  }
  NormalizeMask(nameMask);
  NormalizeMask(extMask);
}

QString GetDriveOfPath(const QString& path) {
  if (path.startsWith("Z3:")) return "Z3:";
  if (path.size() >= 2 && path[1] == ':') return path.left(2);
  if (path.startsWith('/')) return "/";
  return {};
}

QString ReplaceAll(QString text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  // The search restarts from the beginning each time, so the replacement must not contain the text
  // sought, or the loop would not end.
  for (int at; (at = text.indexOf(find)) >= 0;) text.replace(at, find.size(), replacement);
  return text;
}

QString DosStampText(uint32_t stamp) {
  return QString::fromStdString(DosDateTimeText(stamp));
}

int64_t DosStampSeconds(uint32_t stamp) {
  const uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  // Days of the civil calendar from its year 0, March first (the leap day falls last).
  int64_t y = 1980 + (date >> 9);
  const int64_t m = (date >> 5) & 15, d = date & 31;
  // A zero stamp has month 0, which counts as January.
  const int64_t mm = m < 1 ? 1 : m > 12 ? 12 : m;
  if (mm <= 2) --y;
  // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 31 for April.
  const int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + (153 * ((mm + 9) % 12) + 2) / 5 + d;
  return days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 63) * 60 + (time & 31) * 2;
}

void SplitFileName(const QString& name, QString& caption, QString& ext) {
  std::string c, e;
  SplitFileName(name.toStdString(), c, e);
  caption = QString::fromStdString(c);
  ext = QString::fromStdString(e);
}

bool PlainName(const QString& name) {
  return PlainName(name.toStdString());
}

}  // namespace vrk::fm
