// fieldapp with one background job that runs for half a minute and heeds nothing, as a heavy
// reply decode or a picture may: the window tests quit it and time how long leaving takes.
#include <chrono>
#include <thread>

#include "app/Entry.h"
#include "foundation/MainLoop.h"
#include "system/Task.h"

int main(int argc, char* argv[]) {
  // Started once the app runs, so that nothing at start-up waits for it.
  fdn::MainLoop::Main().Post(
      [] { sys::Task::Run([] { std::this_thread::sleep_for(std::chrono::seconds(30)); }); });
  FieldappMain(argc, argv);
}
