// The main flow's reading of the command line: the starter's options before the application
// id, the id itself (or a quoted document), and the application parameters without the delay
// words that may follow the id.
#pragma once

#include <cstdint>

#include "platform/runtime/Text.h"

namespace vix::starter {

// What one start asks for.
struct StartRequest {
  Text id;          // "StartCenter" for an empty command line, "Autoload" for a document
  Text parameters;  // what follows the id (or the document), trimmed
  Text document;    // the quoted document at the start of the command line
  Text force;       // the forced executable's file name
  double preDelay = 0;
  bool link = false;
  bool wait = false;
  bool prompt = false;
  bool extra = false;
};

class StarterCommand {
 public:
  enum class Outcome { start, help, unknownOption };
  struct Result {
    Outcome outcome = Outcome::start;
    StartRequest request;
    Text option;  // the option that was not understood, in upper case
  };

  // Reads pCommandLine. The update options set prUpdateMode in the order written; reading stops
  // at "-?"/"-HELP" and at an option that is not understood.
  static Result read(const Text& pCommandLine, int32_t& prUpdateMode);

  // The message for an option that is not understood.
  static Text unknownMessage(const Text& pOption);
};

}  // namespace vix::starter
