// The child of the child-process tests: a program that does what its arguments say, one step
// after the other, so that the tests need no shell.
//
//   out TEXT     TEXT and a line end on standard output
//   err TEXT     the same on standard error
//   env A B ...  the values of the variables A, B, ... joined by "/" (an unset one is empty)
//   read         reads a line from standard input and writes "got LINE"
//   fd N TEXT    TEXT and a line end on descriptor N
//   ignore-term  SIGTERM is ignored from here on
//   sleep N      sleeps N seconds
//   exit N       ends with exit code N (the end of the steps ends with 0)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (step == "out") {
      std::cout << next() << std::endl;
    } else if (step == "err") {
      std::cerr << next() << std::endl;
    } else if (step == "env") {
      std::string values;
      for (bool first = true; i + 1 < argc; first = false) {
        const char* value = std::getenv(argv[++i]);
        values += (first ? "" : "/") + std::string(value ? value : "");
      }
      std::cout << values << std::endl;
    } else if (step == "read") {
      std::string line;
      std::getline(std::cin, line);
      std::cout << "got " << line << std::endl;
    } else if (step == "fd") {
      const int fd = std::atoi(next().c_str());
      const std::string line = next() + "\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
    } else if (step == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (step == "sleep") {
      ::sleep(static_cast<unsigned>(std::atoi(next().c_str())));
    } else if (step == "exit") {
      return std::atoi(next().c_str());
    } else {
      std::cerr << "unknown step " << step << std::endl;
      return 2;
    }
  }
  return 0;
}
