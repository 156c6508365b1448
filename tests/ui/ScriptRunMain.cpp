// Runs a script against the layer's test scene: fa_ui_script FILE
#include <iostream>

#include "TestScene.h"
#include "ui/ScriptDriver.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: fa_ui_script SCRIPT\n";
    return 2;
  }
  return ui::RunScript(argv[1], TestAppMain);
}
