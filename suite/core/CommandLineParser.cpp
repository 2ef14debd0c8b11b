/*
 * Turns a command line into a CoreEntryList, keying each argument by its name with leading dashes
 * and slashes stripped and then upper-cased.
 */
#include "suite/core/CommandLineParser.h"

#include "platform/winpath/CommandLine.h"

namespace vix {

CoreEntryList parseCommandLine(TextView pCommandLine) {
  CoreEntryList list;
  for (const Text& argument : splitArguments(pCommandLine)) {
    const size_t equals = argument.find(u'=');
    TextView name = TextView(argument).substr(0, equals);
    while (!name.empty() && (name.front() == u'-' || name.front() == u'/')) name.remove_prefix(1);
    if (name.empty()) continue;
    const Text key = upper(name);
    if (equals == Text::npos) {
      // add appends even when the name exists, so without this check "/X /X" would give two
      // entries.
      if (!list.exists(key)) list.add(key);
    } else {
      list.append(key, argument.substr(equals + 1));
    }
  }
  return list;
}

}  // namespace vix
