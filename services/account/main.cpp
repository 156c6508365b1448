// account-double: the account service double on 127.0.0.1 for local runs of the app.
//   account-double [--port N] [--delay-ms N] [--fixtures DIR]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AccountServiceDouble.h"

namespace {
// A signal handler can portably do little more than set a flag of this type. The loop in main
// looks at it every 100 ms and then leaves normally, so the service's destructor runs.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}
}  // namespace

int main(int argc, char** argv) {
  int port = 8731;
  long delay = 0;
  std::string fixtures = AccountServiceDouble::DefaultFixtures();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    // An option given last, without its value, fails every test here and ends in the usage
    // message.
    if (arg == "--port" && hasValue)
      port = std::atoi(argv[++i]);
    else if (arg == "--delay-ms" && hasValue)
      delay = std::atol(argv[++i]);
    else if (arg == "--fixtures" && hasValue)
      fixtures = argv[++i];
    else {
      std::fprintf(stderr, "usage: account-double [--port N] [--delay-ms N] [--fixtures DIR]\n");
      return 2;
    }
  }
  try {
    AccountServiceDouble service(port, fixtures);
    service.SetReplyDelay(std::chrono::milliseconds(delay));
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("account-double listening on %s\n", service.Url().c_str());
    // Output to a pipe or file is buffered, so without the flush a script waiting for this line
    // might not see it while the service runs.
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "account-double: %s\n", e.what());
    return 1;
  }
  return 0;
}
