/*
 * Both upload forms return "ERR:" with an empty reason and send nothing, whatever their arguments.
 */
#include "screenserver/mdl_HTTP.h"

namespace vix::mdl_HTTP {

std::string UPLOAD(const Text&, const Text&, const Text&, cls_PropertyList*) {
  return "ERR:";
}

std::string UPLOADDATA(const Text&, const std::string&, const Text&, const Text&, cls_PropertyList*) {
  return "ERR:";
}

}  // namespace vix::mdl_HTTP
