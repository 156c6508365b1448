#pragma once

#include <functional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// What the service doubles share: listening on loopback, and running as an executable.

// Binds the server to 127.0.0.1:port (0 takes an ephemeral port), serves it on `thread` and
// returns the port once the server accepts connections. Throws std::runtime_error naming the
// double (`name`) when the port cannot be bound or the server does not start.
int ListenOnLoopback(httplib::Server& server, int port, std::thread& thread,
                     const std::string& name);

// The body of a double's main: start() makes the double and returns its port; this prints
// "<name> listening on port N", waits for SIGINT or SIGTERM (taken by this thread alone, so the
// server's threads never see them), then calls stop(). Returns the exit status: 1 when start
// throws.
int ServeUntilSignalled(const std::string& name, const std::function<int()>& start,
                        const std::function<void()>& stop);
