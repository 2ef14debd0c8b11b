// Creation of objects by class identifier: a closed table of the library's own storable
// classes. An identifier read from a file, the registry or the network never loads code.
#pragma once

#include <vector>

#include "platform/runtime/Text.h"
#include "platform/runtime/Variant.h"

namespace vix {

// A class identifier is the running program's name, a point and the class name
// ("VixStarter.cls_Property"). Reading resolves an identifier by exact match first, then by
// the class name after its last point, so that what "VixStarter", "VixStarter-17" and
// "VixStarterAlt" saved reads back in each of them. Class names compare without regard to
// case there, as the platform's look-up of registered identifiers did.
class ClassFactory {
 public:
  using Creator = ObjectRef (*)();

  // The table, filled by registerLibraryClasses on first use.
  static ClassFactory& instance();

  // Adds a class, or replaces the creator of one already known. Only explicit calls add
  // classes: the library's in registerLibraryClasses, test doubles in their tests.
  void add(const Text& pClassName, Creator pCreate);
  bool knows(TextView pClassIdentifier) const;
  // A new object of the class; error 429 when the identifier names no class of the table.
  ObjectRef create(TextView pClassIdentifier) const;

  // The identifier this program writes for a class.
  Text classIdentifier(TextView pClassName) const;
  // The executable's name without extension, unless set otherwise (tests); setting an empty
  // name goes back to the executable's.
  const Text& programName() const { return programName_; }
  void setProgramName(const Text& pName);

 private:
  ClassFactory();
  Creator hFind(TextView pClassIdentifier) const;

  struct Entry {
    Text name;
    Text upperName;
    Creator create;
  };
  std::vector<Entry> classes_;
  Text programName_;
};

// The library's storable classes; each new storable class adds its line here.
void registerLibraryClasses(ClassFactory& pFactory);

}  // namespace vix
