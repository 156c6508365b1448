// A hostile server on loopback for trying the app by hand or measuring it:
//   hostile_server silent|trickle|huge
// prints "port N" and serves every GET that way until it is ended by a signal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/testsupport/HostileServer.h"
#include "graphics/testsupport/PngFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_server silent|trickle|huge\n");
    return 2;
  }
  const std::string mode = argv[1];
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the serving threads inherit the mask
  std::unique_ptr<fdn::HostileServer> server;
  if (mode == "silent") {
    server = std::make_unique<fdn::HostileServer>(fdn::HostileServer::Mode::Silent);
  } else if (mode == "trickle") {
    server = std::make_unique<fdn::HostileServer>(fdn::HostileServer::Mode::Trickle);
  } else if (mode == "huge") {
    const auto png = gfx::testing::MakePng(16384, 16384);
    server = std::make_unique<fdn::HostileServer>(fdn::HostileServer::Mode::Body,
                                                  std::string(png.begin(), png.end()), "image/png");
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  std::printf("port %d\n", server->Port());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
