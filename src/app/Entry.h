#pragma once

// The fieldapp program: `fieldapp` opens the window, `--headless` runs without one, `--script
// FILE [--window]` drives the app by a script. Ends the process with the run's status when the
// window is closed or the script ends, without waiting for background work. Main thread.
[[noreturn]] void FieldappMain(int argc, char* argv[]);
