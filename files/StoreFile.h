// The file object as the file that lists and databases save to and load from: hands the
// class library its opener, so SAVE and LOAD work in every program that links this module.
#pragma once

namespace vix {

// Installs the opener; a program calls it once before the first SAVE or LOAD (calling it
// again does no harm). Loading this module's object file installs it as well.
void registerStoreFiles();

}  // namespace vix
