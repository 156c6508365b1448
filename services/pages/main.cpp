// pages-double [--port N] [--fail 500|drop]: serves the bids and markets pages on 127.0.0.1
// until interrupted. Prints "pages double listening on port N" once it accepts connections.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "LoopbackDouble.h"
#include "PagesDouble.h"

int main(int argc, char** argv) {
  int port = 8732;
  auto failure = PagesDouble::Failure::None;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--fail" && i + 1 < argc) {
      const std::string mode = argv[++i];
      if (mode == "500") {
        failure = PagesDouble::Failure::Http500;
      } else if (mode == "drop") {
        failure = PagesDouble::Failure::DropConnection;
      } else {
        std::fprintf(stderr, "pages-double: --fail takes 500 or drop\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: pages-double [--port N] [--fail 500|drop]\n");
      return 2;
    }
  }

  std::unique_ptr<PagesDouble> pages;
  return ServeUntilSignalled(
      "pages double",
      [&] {
        pages = std::make_unique<PagesDouble>(port);
        pages->SetFailure(failure);
        return pages->Port();
      },
      [&] { pages->Stop(); });
}
