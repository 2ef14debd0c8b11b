// A stand-in for pkexec that the tests of the elevated restart put first on PATH: it writes down
// what it was asked to run and under which polkit action, then runs that request as pkexec runs
// it once the administrator agreed: in a cleared environment that keeps only what pkexec keeps
// (the display's DISPLAY and XAUTHORITY only for an action with allow_gui), with root's home
// and root's home as the working folder. Nobody is asked; the user stays the caller.
//
// Its settings, all from the caller's environment:
//   VIX_PKEXEC_LOG      the file the request is written to, one "key value" line each; it
//                       appears whole (written beside it and renamed) before the request runs
//   VIX_PKEXEC_POLICY   the polkit action file the request's action is looked up in
//   VIX_PKEXEC_PROGRAM  the file run in place of the requested program (whose installed path
//                       this machine need not have); the requested one when unset
//   VIX_PKEXEC_HOME     the folder that stands for root's home (HOME and working folder)
//   VIX_PKEXEC_ENV      a file of NAME=VALUE lines added to the cleared environment: the
//                       settings of the sandbox that stands for root's machine
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Action {
  std::string id = "org.freedesktop.policykit.exec";
  std::string message = "Authentication is needed to run `$(command_line)' as the super user";
  bool allowGui = false;
};

std::string setting(const char* pName) {
  const char* value = std::getenv(pName);
  return value ? value : "";
}

// The action whose exec.path names the program and whose exec.argv1, where it has one, is the
// first argument; pkexec's default action when none is.
Action findAction(const std::string& pPolicy, const std::string& pProgram, const std::string& pArgv1) {
  QFile file(QString::fromStdString(pPolicy));
  if (pPolicy.empty() || !file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  Action current;
  std::map<std::string, std::string> annotations;
  bool inAction = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString();
      if (name == "action") {
        inAction = true;
        current = Action{};
        current.id = xml.attributes().value("id").toString().toStdString();
        annotations.clear();
      } else if (inAction && name == "message" && !xml.attributes().hasAttribute("xml:lang")) {
        current.message = xml.readElementText().toStdString();
      } else if (inAction && name == "annotate") {
        const std::string key = xml.attributes().value("key").toString().toStdString();
        annotations[key] = xml.readElementText().trimmed().toStdString();
      }
    } else if (xml.isEndElement() && xml.name().toString() == "action") {
      inAction = false;
      const auto argv1 = annotations.find("org.freedesktop.policykit.exec.argv1");
      if (annotations["org.freedesktop.policykit.exec.path"] == pProgram &&
          (argv1 == annotations.end() || argv1->second == pArgv1)) {
        current.allowGui = annotations["org.freedesktop.policykit.exec.allow_gui"] == "true";
        return current;
      }
    }
  }
  return {};
}

std::string expand(std::string pMessage, const std::map<std::string, std::string>& pVariables) {
  for (const auto& [name, value] : pVariables) {
    const std::string key = "$(" + name + ")";
    for (size_t at; (at = pMessage.find(key)) != std::string::npos;) pMessage.replace(at, key.size(), value);
  }
  return pMessage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "pkexec stand-in: no program\n");
    return 127;
  }
  const std::string program = argv[1];
  std::string commandLine = program;
  for (int i = 2; i < argc; ++i) commandLine += std::string(" ") + argv[i];
  const Action action = findAction(setting("VIX_PKEXEC_POLICY"), program, argc > 2 ? argv[2] : "");

  // What pkexec keeps of the caller's environment, and what it sets itself.
  std::vector<std::string> environment;
  std::vector<std::string> kept = {"SHELL",    "LANG",        "LINGUAS",     "LANGUAGE",   "LC_COLLATE",
                                   "LC_CTYPE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME",
                                   "LC_ALL",   "TERM",        "COLORTERM"};
  if (action.allowGui) kept.insert(kept.end(), {"DISPLAY", "XAUTHORITY"});
  for (const std::string& name : kept) {
    if (const char* value = std::getenv(name.c_str())) environment.push_back(name + "=" + value);
  }
  const std::string home = setting("VIX_PKEXEC_HOME").empty() ? "/root" : setting("VIX_PKEXEC_HOME");
  environment.push_back("HOME=" + home);
  environment.push_back("USER=root");
  environment.push_back("LOGNAME=root");
  environment.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
  environment.push_back("PKEXEC_UID=" + std::to_string(::getuid()));
  if (std::ifstream extra(setting("VIX_PKEXEC_ENV")); extra) {
    for (std::string line; std::getline(extra, line);)
      if (line.find('=') != std::string::npos) environment.push_back(line);
  }

  char cwd[4096] = "";
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  const std::string logFile = setting("VIX_PKEXEC_LOG");
  // Without a log named, nothing is written: no ".part" beside the caller.
  if (!logFile.empty()) {
    std::ofstream log(logFile + ".part");
    if (log) {
      log << "program " << program << "\n";
      for (int i = 2; i < argc; ++i) log << "argument " << argv[i] << "\n";
      log << "caller-folder " << cwd << "\n";
      log << "action " << action.id << "\n";
      log << "allow_gui " << (action.allowGui ? "true" : "false") << "\n";
      log << "message "
          << expand(action.message, {{"program", program}, {"command_line", commandLine}, {"user", "root"}})
          << "\n";
      for (const std::string& variable : environment) log << "environment " << variable << "\n";
      log.close();
      std::rename((logFile + ".part").c_str(), logFile.c_str());
    }
  }

  const std::string run = setting("VIX_PKEXEC_PROGRAM").empty() ? program : setting("VIX_PKEXEC_PROGRAM");
  if (::chdir(home.c_str()) != 0) {
    std::perror("pkexec stand-in: chdir");
    return 127;
  }
  std::vector<char*> arguments{const_cast<char*>(run.c_str())};
  for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (std::string& variable : environment) variables.push_back(variable.data());
  variables.push_back(nullptr);
  ::execve(run.c_str(), arguments.data(), variables.data());
  std::perror("pkexec stand-in: execve");
  return 127;
}
