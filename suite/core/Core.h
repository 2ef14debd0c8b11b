// The core library object of the suite's programs: one global object, made on first use, whose
// parts reach the registry, texts and paths, files and folders, the screen, the system, the
// network, pictures, the clock and the orderly end of the program.
//
// The parts are faces over the class library and the platform layers; each part's accessor is
// defined beside its part's class.
#pragma once

namespace vix {

class CoreApp;
class CoreTime;
class CoreRegistry;
class CoreString;
class CoreFiles;
class CoreFolders;
class CoreDisplay;
class CoreSystem;
class CoreNetwork;
class CoreGraphics;

class Core {
 public:
  CoreApp& APP();
  CoreTime& TIME();
  CoreRegistry& REGISTRY();
  CoreString& STRING();
  CoreFiles& FILES();
  CoreFolders& FOLDERS();
  CoreDisplay& DISPLAY();
  CoreSystem& SYSTEM();
  CoreNetwork& NET();
  CoreGraphics& GRAPHICS();
};

Core& CORE();

}  // namespace vix
