// weather-double [--port N]: serves the weather feeds, radar pictures, condition icons and
// temperature history on 127.0.0.1 until interrupted. Prints "weather double listening on
// port N" once it accepts connections. GET /control switches failures (see WeatherDouble.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LoopbackDouble.h"
#include "WeatherDouble.h"

int main(int argc, char** argv) {
  int port = 8736;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
      continue;
    }
    std::fprintf(stderr, "usage: weather-double [--port N]\n");
    return 2;
  }
  std::unique_ptr<WeatherDouble> weather;
  return ServeUntilSignalled(
      "weather double",
      [&] {
        weather = std::make_unique<WeatherDouble>(port);
        return weather->Port();
      },
      [&] { weather->Stop(); });
}
