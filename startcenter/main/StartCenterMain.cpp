// Entry of VixStartCenter.
#include "startcenter/mdl_Startup.h"

int main(int argc, char** argv) {
  return vix::startcenter::Main(argc, argv);
}
