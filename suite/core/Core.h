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
  CoreApp& app();
  CoreTime& time();
  CoreRegistry& registry();
  CoreString& text();
  CoreFiles& files();
  CoreFolders& folders();
  CoreDisplay& display();
  CoreSystem& machine();
  CoreNetwork& net();
  CoreGraphics& graphics();
};

Core& core();

}  // namespace vix
