/*
 * Builds the closed creation table. The singleton's constructor records the program name and
 * registers the library's five classes, and add keeps one entry per exact class name. hFind
 * resolves an identifier by exact match against the program name, a point and the class name, then
 * falls back to the upper-cased part after the last point. knows and create both go through hFind.
 */
#include "corelib/ClassFactory.h"

#include "corelib/cls_Collection.h"
#include "corelib/cls_CollectionInt.h"
#include "corelib/cls_Database.h"
#include "corelib/cls_Property.h"
#include "corelib/cls_PropertyList.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/SupportLibrary.h"

namespace vix {

void registerLibraryClasses(ClassFactory& pFactory) {
  pFactory.add(u"cls_Collection", [] { return ObjectRef(std::make_shared<cls_Collection>()); });
  pFactory.add(u"cls_CollectionInt", [] { return ObjectRef(std::make_shared<cls_CollectionInt>()); });
  pFactory.add(u"cls_Property", [] { return ObjectRef(std::make_shared<cls_Property>()); });
  pFactory.add(u"cls_PropertyList", [] { return ObjectRef(std::make_shared<cls_PropertyList>()); });
  pFactory.add(u"cls_Database", [] { return ObjectRef(std::make_shared<cls_Database>()); });
}

ClassFactory& ClassFactory::instance() {
  static ClassFactory factory;
  return factory;
}

ClassFactory::ClassFactory() : programName_(fromUtf8(vix::programName())) {
  registerLibraryClasses(*this);
}

void ClassFactory::add(const Text& pClassName, Creator pCreate) {
  // The duplicate check is exact and case-sensitive, so "cls_property" would get its own entry;
  // the case-blind fallback in hFind then returns whichever of the two entries comes first.
  for (auto& entry : classes_) {
    if (entry.name == pClassName) {
      entry.create = pCreate;
      return;
    }
  }
  // The upper-cased name is computed once here, so look-ups compare it without converting each
  // entry again.
  classes_.push_back({pClassName, upper(pClassName), pCreate});
}

void ClassFactory::setProgramName(const Text& pName) {
  programName_ = pName.empty() ? fromUtf8(vix::programName()) : pName;
}

Text ClassFactory::classIdentifier(TextView pClassName) const {
  Text identifier = programName_;
  identifier += u'.';
  identifier += pClassName;
  return identifier;
}

ClassFactory::Creator ClassFactory::hFind(TextView pClassIdentifier) const {
  for (const auto& entry : classes_) {
    if (classIdentifier(entry.name) == pClassIdentifier) return entry.create;
  }
  // For program "VixStarter-17", the identifier "VixStarter.cls_Property" fails the exact pass,
  // and the part after the last point, "CLS_PROPERTY", then matches. An identifier without a point
  // is taken whole as the class name.
  const size_t point = pClassIdentifier.rfind(u'.');
  const Text className =
      upper(point == TextView::npos ? pClassIdentifier : pClassIdentifier.substr(point + 1));
  // A trailing point leaves an empty class name, which matches nothing.
  if (className.empty()) return nullptr;
  for (const auto& entry : classes_) {
    if (entry.upperName == className) return entry.create;
  }
  return nullptr;
}

bool ClassFactory::knows(TextView pClassIdentifier) const {
  return hFind(pClassIdentifier) != nullptr;
}

ObjectRef ClassFactory::create(TextView pClassIdentifier) const {
  const Creator creator = hFind(pClassIdentifier);
  // Raises kCannotCreate (error 429) rather than returning null, so callers of create never
  // receive an empty reference.
  if (!creator) raise(err::kCannotCreate);
  return creator();
}

}  // namespace vix
