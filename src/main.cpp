#include "ui/application.h"

int main(int argc, char** argv) {
  TKoravelApp app(argc, argv);
  return 0;
}
