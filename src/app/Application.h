#pragma once

// The process entry: prepares the platform (the app's standard folders, the classes the
// storyboards name) and hands control to the application main with the app delegate's class.
class Application {
 public:
  // Does not return while the app runs; returns the process exit code.
  static int Main(int argc, char* argv[]);
};
