#include "winui/services/cls_APILink.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "corelib/cls_Registry.h"
#include "corelib/cls_String.h"
#include "corelib/cls_StringURL.h"
#include "platform/os/FileStatus.h"
#include "platform/os/PathChange.h"
#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/winpath/CommandLine.h"
#include "platform/winpath/WinPath.h"
#include "winui/services/PlatformFolders.h"
#include "winui/services/cls_APIFolder.h"

namespace vix {

namespace {

constexpr char16_t kShellFolders[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

Text registryFolder(const Text& pValue) {
  Text key(kShellFolders);
  key.append(pValue);
  return STRING().URL().PATHNORM(REGISTRY().READ().STRINGVAL(HKEY_CURRENT_USER, key, Text(), 1000));
}

// A native folder below a base that may be unknown (no home): Windows text with its backslash.
Text xdgFolder(const std::string& pBase, const char* pName) {
  if (pBase.empty()) return {};
  try {
    return STRING().URL().PATHNORM(winpath::toWindows(pBase + "/" + pName));
  } catch (const VixError&) {
    return {};
  }
}

}  // namespace

std::string desktopStringValue(const std::string& pText) {
  std::string out;
  for (size_t i = 0; i < pText.size(); ++i) {
    const char c = pText[i];
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string desktopExecLine(const std::string& pProgram, const std::vector<std::string>& pArguments) {
  // Inside double quotes a backslash must precede ", `, $ and \; a literal % is %%.
  std::string line;
  auto addQuoted = [&line](const std::string& argument) {
    line += '"';
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
      if (c == '%') line += '%';
      line += c;
    }
    line += '"';
  };
  // The program goes unquoted where no character of it needs the quotes: xdg-utils takes the
  // first word of Exec as it stands, quotes and all.
  auto addProgram = [&line, &addQuoted](const std::string& program) {
    const bool plain = !program.empty() && std::none_of(program.begin(), program.end(), [](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == 0x7F ||
             std::string_view("\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
    });
    if (!plain) {
      addQuoted(program);
      return;
    }
    for (char c : program) {
      if (c == '%') line += '%';
      line += c;
    }
  };
  // GIO looks the program up before it turns %% back into %, and refuses an entry whose
  // program it cannot find: such a program is started through env, which GIO finds. env would
  // take a word with "=" for a variable, so a path holding both stays as it is.
  if (pProgram.find('%') != std::string::npos && pProgram.find('=') == std::string::npos) {
    line += "env ";
  }
  addProgram(pProgram);
  for (const std::string& a : pArguments) {
    line += ' ';
    addQuoted(a);
  }
  return line;
}

cls_APILink& cls_API::LINK() {
  static cls_APILink part;
  return part;
}

Text cls_APILink::DESKTOP() {
  return API().FOLDER().DESKTOP();
}

Text cls_APILink::STARTMENU() {
  Text stored = registryFolder(u"Start Menu");
  return stored.empty() ? xdgFolder(xdgDataHome(), "applications") : stored;
}

Text cls_APILink::PROGRAMS() {
  Text stored = registryFolder(u"Programs");
  return stored.empty() ? xdgFolder(xdgDataHome(), "applications") : stored;
}

Text cls_APILink::STARTUP() {
  Text stored = registryFolder(u"Startup");
  return stored.empty() ? xdgFolder(xdgConfigHome(), "autostart") : stored;
}

bool cls_APILink::hIsPlainName(const Text& pName) {
  if (pName.empty() || pName.find(u"..") != Text::npos) return false;
  for (char16_t c : pName) {
    if (c == u'\\' || c == u'/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool cls_APILink::CREATE(const Text& pPath, const Text& pName, const Text& pTarget, const Text& pArguments) {
  // A name is one name in the folder: nothing in it may lead to another folder.
  if (!hIsPlainName(pName) || pPath.empty()) return false;
  try {
    const std::string file = winpath::toNative(winpath::joinPath(pPath, pName + kLinkExtension));
    const std::string nativeFolder = file.substr(0, file.rfind('/'));
    os::makeFolder(nativeFolder, 0755);  // one level; one that exists or cannot be made is passed over
    std::vector<std::string> arguments;
    for (const Text& a : splitArguments(pArguments)) arguments.push_back(toUtf8(a));
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=" + desktopStringValue(toUtf8(pName)) +
        "\nExec=" + desktopStringValue(desktopExecLine(winpath::toNative(pTarget), arguments)) + "\n";
    os::ReplacingFile out(file, 0755);
    out.write(entry);
    os::setMode(out.fd(), 0755);
    out.commit();
    os::setMode(file, 0755);
    return true;
  } catch (const VixError&) {
    return false;  // no shortcut and no half-written file is left
  }
}

bool cls_APILink::CREATEDESKTOP(const Text& pName, const Text& pTarget, const Text& pArguments) {
  return CREATE(DESKTOP(), pName, pTarget, pArguments);
}

bool cls_APILink::CREATEMENU(const Text& pName, const Text& pTarget, const Text& pArguments,
                             const Text& pGroup) {
  const Text programs = PROGRAMS();
  if (programs.empty()) return false;
  // A group is a folder below the programs folder, nested with "\" at most.
  const bool absolute =
      !pGroup.empty() && (pGroup[0] == u'\\' || pGroup[0] == u'/' || pGroup.find(u':') != Text::npos);
  if (absolute || pGroup.find(u"..") != Text::npos) return false;
  for (char16_t c : pGroup) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  // Windows always has its programs folder; a fresh account may lack it (and the data home
  // above it, made private as the XDG rules ask), and CREATE makes only one level.
  try {
    os::makeFolders(winpath::toNative(programs), 0700);
  } catch (const VixError&) {
    return false;
  }
  return CREATE(winpath::joinPath(programs, pGroup), pName, pTarget, pArguments);
}

}  // namespace vix
