#include "corelib/cls_StringURL.h"

#include <vector>

#include "corelib/cls_StringParse.h"

namespace vix {

cls_StringURL& cls_String::URL() {
  static cls_StringURL part;
  return part;
}

namespace {

constexpr char16_t kBackslash = u'\\';

// The cuts at one character, as the library's cut operations make them: the text before or
// after the first or last occurrence; when the character is missing, the whole text, or ""
// when asked for.
TextView hBeforeLast(TextView text, char16_t c, bool emptyIfNotFound) {
  const size_t at = text.rfind(c);
  if (at == TextView::npos) return emptyIfNotFound ? TextView() : text;
  return text.substr(0, at);
}
TextView hAfterLast(TextView text, char16_t c, bool emptyIfNotFound) {
  const size_t at = text.rfind(c);
  if (at == TextView::npos) return emptyIfNotFound ? TextView() : text;
  return text.substr(at + 1);
}
TextView hBeforeFirst(TextView text, char16_t c, bool emptyIfNotFound) {
  const size_t at = text.find(c);
  if (at == TextView::npos) return emptyIfNotFound ? TextView() : text;
  return text.substr(0, at);
}
TextView hAfterFirst(TextView text, char16_t c, bool emptyIfNotFound) {
  const size_t at = text.find(c);
  if (at == TextView::npos) return emptyIfNotFound ? TextView() : text;
  return text.substr(at + 1);
}

Text hPathNorm(TextView path) {
  Text result(path);
  if (!result.empty() && result.back() != kBackslash) result.push_back(kBackslash);
  return result;
}

TextView hPathPure(TextView path) {
  if (!path.empty() && path.back() == kBackslash) path.remove_suffix(1);
  if (!path.empty() && path.front() == kBackslash) path.remove_prefix(1);
  return path;
}

// Every output of COMPLETE as views into the expression, except the two that add a character.
struct PathParts {
  TextView drive, folder, first, last, pre, extension, filename;
};

PathParts hSplit(TextView e) {
  PathParts p;
  p.folder = hBeforeLast(e, kBackslash, true);
  p.filename = hAfterLast(e, kBackslash, false);
  p.pre = hBeforeLast(p.filename, u'.', false);
  p.extension = hAfterLast(e, u'.', true);
  // A dot inside a folder name is no extension.
  if (p.extension.find(kBackslash) != TextView::npos) p.extension = {};
  p.drive = hBeforeFirst(e, u':', true);
  const TextView afterDrive = hAfterFirst(p.folder, u':', false);
  if (!afterDrive.empty() && afterDrive.front() == kBackslash) {
    // The backslash stays in front; a UNC path "\\server" thus has "\" as its first folder.
    p.first = afterDrive.substr(0, 1 + hBeforeFirst(afterDrive.substr(1), kBackslash, false).size());
  } else {
    p.first = hBeforeFirst(afterDrive, kBackslash, false);
  }
  p.last = hPathPure(hAfterLast(p.folder, kBackslash, false));
  return p;
}

Text hDrive(TextView drive) {
  return drive.empty() ? Text() : Text(drive) + u':';
}

}  // namespace

void cls_StringURL::COMPLETE(TextView pExpression, Text& pcDrive, Text& pcFirst, Text& pcLast, Text& pcPath,
                             Text& pcPre, Text& pcExtension, Text& pcFilename) {
  // The outputs may be the expression itself: take every part before writing any.
  const Text expression(pExpression);
  const PathParts p = hSplit(expression);
  pcDrive = hDrive(p.drive);
  pcFirst = p.first;
  pcLast = p.last;
  pcPath = hPathNorm(p.folder);
  pcPre = p.pre;
  pcExtension = p.extension;
  pcFilename = p.filename;
}

Text cls_StringURL::PATHNORM(TextView pPath) {
  return hPathNorm(pPath);
}
Text cls_StringURL::PATHPURE(TextView pPath) {
  return Text(hPathPure(pPath));
}
Text cls_StringURL::DRIVE(TextView pExpression) {
  return hDrive(hSplit(pExpression).drive);
}
Text cls_StringURL::Path(TextView pExpression) {
  return hPathNorm(hSplit(pExpression).folder);
}
Text cls_StringURL::PATHFIRST(TextView pExpression) {
  return Text(hSplit(pExpression).first);
}
Text cls_StringURL::PATHLAST(TextView pExpression) {
  return Text(hSplit(pExpression).last);
}
Text cls_StringURL::PREFIX(TextView pExpression) {
  return Text(hSplit(pExpression).pre);
}
Text cls_StringURL::POSTFIX(TextView pExpression) {
  return Text(hSplit(pExpression).extension);
}
Text cls_StringURL::FILE(TextView pExpression) {
  return Text(hSplit(pExpression).filename);
}

Text cls_StringURL::NOPOSTFIX(TextView pExpression) {
  const PathParts p = hSplit(pExpression);
  return hPathNorm(p.folder) + Text(p.pre);
}

Text cls_StringURL::RELATION(TextView pChildPath, TextView pParentPath) {
  const Text child = Path(pChildPath);
  const Text parent = Path(pParentPath);
  if (DRIVE(child) != DRIVE(parent)) return child;

  cls_StringParse& parse = STRING().PARSE();
  int32_t childCount = 0, parentCount = 0;
  std::vector<Text> childParts, parentParts;
  parse.FIELD(child, childCount, childParts, u"\\");
  parse.FIELD(parent, parentCount, parentParts, u"\\");
  // A folder in normal form ends with "\": the empty part behind it is no folder.
  const int32_t cn = childCount - 1;
  const int32_t pn = parentCount - 1;

  int32_t k = 0;
  while (k < cn && k < pn && upper(childParts[k + 1]) == upper(parentParts[k + 1])) ++k;

  Text result;
  for (int32_t up = pn - k; up > 0; --up) result += u"..\\";
  for (int32_t i = k + 1; i <= cn; ++i) {
    result += childParts[i];
    result += kBackslash;
  }
  return result;
}

}  // namespace vix
