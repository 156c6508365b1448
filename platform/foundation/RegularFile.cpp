#include "foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fdn {

RegularFile RegularFile::Read(const std::string& path, std::size_t limit) {
  RegularFile file;
  // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return file;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    file.outcome = Outcome::NotRegular;
    return file;
  }
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    ::close(fd);
    file.outcome = Outcome::TooLarge;
    return file;
  }
  // One byte past the limit tells a file that grew since fstat.
  file.bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t size = 0;
  for (;;) {
    if (size == file.bytes.size()) {
      if (size > limit) break;
      file.bytes.resize(std::min(limit + 1, size * 2 + 4096));
    }
    const ssize_t got = ::read(fd, file.bytes.data() + size, file.bytes.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return RegularFile{};
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (size > limit) {
    file.outcome = Outcome::TooLarge;
    file.bytes.clear();
    return file;
  }
  file.bytes.resize(size);
  file.outcome = Outcome::Read;
  return file;
}

}  // namespace fdn
