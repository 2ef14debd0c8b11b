// The core library object of the suite's programs: one global object, made on first use, whose
// parts reach the registry, texts and paths, files and folders, the screen, the system, the
// network, pictures, the clock and the orderly end of the program.
//
// The parts are faces over the class library and the platform layers; each part's accessor is
// defined beside its part's class.
#pragma once

namespace vix {

class cls_CoreApp;
class cls_CoreTime;
class cls_CoreRegistry;
class cls_CoreString;
class cls_CoreFiles;
class cls_CoreFolders;
class cls_CoreDisplay;
class cls_CoreSystem;
class cls_CoreNet;
class cls_CoreGraphics;

class cls_Core {
 public:
  cls_CoreApp& APP();
  cls_CoreTime& TIME();
  cls_CoreRegistry& REGISTRY();
  cls_CoreString& STRING();
  cls_CoreFiles& FILES();
  cls_CoreFolders& FOLDERS();
  cls_CoreDisplay& DISPLAY();
  cls_CoreSystem& SYSTEM();
  cls_CoreNet& NET();
  cls_CoreGraphics& GRAPHICS();
};

cls_Core& CORE();

}  // namespace vix
