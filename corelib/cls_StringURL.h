// The URL part of the string root: takes Windows path text apart (drive, folders, file name,
// extension), normalises folder paths and relates two folders. Pure text work, no file system.
//
// The backslash is the only separator ("/" is an ordinary character). The drive is what stands
// before the first ":" of the whole expression; the extension is what follows the last "." of
// the whole expression, unless that text holds a backslash. A folder path in normal form ends
// with "\"; the empty text stays empty. Every comparison is binary except RELATION's folders.
#pragma once

#include "corelib/cls_String.h"
#include "platform/runtime/Text.h"

namespace vix {

class cls_StringURL {
 public:
  // Fills all seven outputs from one expression. The outputs may alias the expression.
  void COMPLETE(TextView pExpression, Text& pcDrive, Text& pcFirst, Text& pcLast, Text& pcPath, Text& pcPre,
                Text& pcExtension, Text& pcFilename);

  // pPath with one "\" appended when it is not empty and does not end with one.
  Text PATHNORM(TextView pPath);
  // pPath without one trailing "\" and then without one leading "\".
  Text PATHPURE(TextView pPath);

  // Single outputs of COMPLETE.
  Text DRIVE(TextView pExpression);
  Text Path(TextView pExpression);
  Text PATHFIRST(TextView pExpression);
  Text PATHLAST(TextView pExpression);
  Text PREFIX(TextView pExpression);
  Text POSTFIX(TextView pExpression);
  Text FILE(TextView pExpression);
  // The folder path followed by the file name without its extension.
  Text NOPOSTFIX(TextView pExpression);

  // The child's folder relative to the parent's folder, as "..\" steps up and then the
  // child's remaining folders, each with "\" behind it; "" for the same folder. Folder names
  // are compared without regard to case, but the drives exactly: on different drives (or
  // drive letters of different case) the child's folder comes back whole.
  Text RELATION(TextView pChildPath, TextView pParentPath);
};

}  // namespace vix
