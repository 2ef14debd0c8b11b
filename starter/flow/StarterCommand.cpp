#include "starter/flow/StarterCommand.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/runtime/Error.h"
#include "platform/runtime/Locale.h"

namespace vix::starter {

namespace {

// The remainder up to its first blank, all of it when there is none.
Text firstWord(const Text& pText) {
  const size_t blank = pText.find(u' ');
  return blank == Text::npos ? pText : pText.substr(0, blank);
}

// The remainder after its first blank, empty when there is none.
Text afterFirstWord(const Text& pText) {
  const size_t blank = pText.find(u' ');
  return blank == Text::npos ? Text() : pText.substr(blank + 1);
}

Text takeWord(Text& prRemainder) {
  Text word = firstWord(prRemainder);
  prRemainder = afterFirstWord(prRemainder);
  return word;
}

// The start delay's word, read as Val reads it. One beyond the range of a number is no delay,
// as the start takes every delay it cannot count down.
double delayOf(const Text& pWord) {
  try {
    return val(pWord);
  } catch (const VixError&) {
    return 0;
  }
}

bool opensOption(const Text& pWord) {
  return !pWord.empty() && (pWord[0] == u'-' || pWord[0] == u'/');
}

// "-" or "/" followed by pName (upper case) at the start of pText, compared in upper case.
bool startsWithOption(const Text& pText, std::u16string_view pName) {
  if (pText.size() < pName.size() + 1 || !opensOption(pText)) return false;
  return upper(pText.substr(1, pName.size())) == pName;
}

constexpr std::array<std::u16string_view, 7> kAccepted = {u"DEV",      u"DEVELOP",   u"QUIET",     u"SILENT",
                                                          u"BASEPATH", u"LOCALROOT", u"FORCECHECK"};

}  // namespace

Text StarterCommand::unknownMessage(const Text& pOption) {
  return u"Der Parameter '" + pOption +
         u"' wurde nicht verstanden. Benutzen Sie -? um die gültigen Parameter anzeigen zu lassen! [E072]";
}

StarterCommand::Result StarterCommand::read(const Text& pCommandLine, int32_t& prUpdateMode) {
  Result result;
  StartRequest& request = result.request;
  if (pCommandLine.empty()) {
    request.id = u"StartCenter";
    return result;
  }

  Text remainder = pCommandLine;
  for (;;) {
    if (!remainder.empty() && remainder[0] == u'"') {
      // Without a closing quote the document stays empty and the remainder whole.
      if (const size_t close = remainder.find(u'"', 1); close != Text::npos) {
        request.document = remainder.substr(1, close - 1);
        remainder = remainder.substr(close + 1);
      }
      request.id = u"AUTOLOAD";
      break;
    }
    const Text word = firstWord(remainder);
    if (!opensOption(word)) {
      request.id = word;
      break;
    }
    const Text option = upper(word.substr(1));
    remainder = afterFirstWord(remainder);

    if (option == u"?" || option == u"HELP") {
      result.outcome = Outcome::help;
      return result;
    } else if (option == u"NOUPDATE") {
      prUpdateMode = -1;
    } else if (option == u"FULLUPDATE") {
      prUpdateMode = 1;
    } else if (option == u"UPDATECHECK") {
      prUpdateMode = 0;
    } else if (option == u"SHOWUPDATEABLE") {
      prUpdateMode = 3;
    } else if (option == u"LINK") {
      request.link = true;
    } else if (option == u"WAIT") {
      request.wait = true;
    } else if (option == u"PROMPT") {
      request.prompt = true;
    } else if (option == u"EXTRAPARA" || option == u"EXTRA") {
      request.extra = true;
    } else if (option == u"FORCE" || option == u"FORCEEXE") {
      request.force = takeWord(remainder);
    } else if (option == u"DELAY") {
      takeWord(remainder);  // read and not used
    } else if (option == u"PREDELAY") {
      request.preDelay = delayOf(takeWord(remainder));
    } else if (std::find(kAccepted.begin(), kAccepted.end(), std::u16string_view(option)) ==
                   kAccepted.end() &&
               option.rfind(u"BASEPATH", 0) != 0) {
      // "-BASEPATH" may carry its folder glued to it: that word is skipped as a whole.
      result.outcome = Outcome::unknownOption;
      result.option = option;
      return result;
    }
  }

  request.parameters = trim(afterFirstWord(remainder));
  if (!request.id.empty()) request.id = upper(request.id.substr(0, 1)) + lower(request.id.substr(1));

  // The delay words right after the id, each test once and in this order.
  if (startsWithOption(request.parameters, u"DELAY")) {
    request.parameters = afterFirstWord(request.parameters);
    takeWord(request.parameters);
  }
  if (startsWithOption(request.parameters, u"PREDELAY")) {
    request.parameters = afterFirstWord(request.parameters);
    request.preDelay = delayOf(takeWord(request.parameters));
  }
  return result;
}

}  // namespace vix::starter
