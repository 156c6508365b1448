#pragma once

#include <cstddef>
#include <string>

namespace fdn {

// A file named by an outside setting, read so that its name cannot hold the caller: only a
// regular file is read (a FIFO, a device or a folder is refused without waiting on it), and no
// more than `limit` bytes of it, however long it is or grows while it is read. Any thread.
struct RegularFile {
  enum class Outcome {
    Read,
    // Missing, or not readable by this process.
    Unreadable,
    NotRegular,
    // More than the limit; `bytes` is empty.
    TooLarge,
  };
  Outcome outcome = Outcome::Unreadable;
  std::string bytes;

  static RegularFile Read(const std::string& path, std::size_t limit);
};

}  // namespace fdn
