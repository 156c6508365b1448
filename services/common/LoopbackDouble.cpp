/*
 * Puts a server's accept loop on its own thread and keeps a double's process alive until it is
 * told to stop. Binding stays on the caller's thread, so a taken port reaches the caller as an
 * exception. The two functions share no state.
 */
#include "LoopbackDouble.h"

#include <httplib.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>

int ListenOnLoopback(httplib::Server& server, int port, std::thread& thread,
                     const std::string& name) {
  int bound = -1;
  if (port == 0)
    bound = server.bind_to_any_port("127.0.0.1");
  else if (server.bind_to_port("127.0.0.1", port))
    bound = port;
  if (bound <= 0)
    throw std::runtime_error(name + ": cannot listen on 127.0.0.1:" + std::to_string(port));
  // The lambda holds a reference, so the server must outlive this thread.
  thread = std::thread([&server] { server.listen_after_bind(); });
  // Stop only takes effect once the loop runs, so this waits for it.
  for (int waited = 0; !server.is_running(); ++waited) {
    if (waited == 5000) {
      server.stop();
      thread.join();
      throw std::runtime_error(name + ": the server did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return bound;
}

int ServeUntilSignalled(const std::string& name, const std::function<int()>& start,
                        const std::function<void()>& stop) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Done before start() because new threads inherit the mask. A signal that comes during start-up
  // stays pending, and sigwait then takes it at once.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    const int port = start();
    std::printf("%s listening on port %d\n", name.c_str(), port);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
    return 1;
  }
  return 0;
}
