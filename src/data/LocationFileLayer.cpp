#include "data/LocationFileLayer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// SQLite's lock bytes, the same for every SQLite file layer on Unix.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

constexpr char kName[] = "fieldapp-location";

struct File {
  sqlite3_file base;  // first, as SQLite sees it
  int fd;
  int level;           // the SQLITE_LOCK_* level held
  bool exclusiveMode;  // the connection's locking mode is EXCLUSIVE
};

File& Of(sqlite3_file* file) {
  return *reinterpret_cast<File*>(file);
}

sqlite3_vfs* Default() {
  static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
  return vfs;
}

// One change of the lock on [start, start + length); never waits.
bool SetLock(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int Close(sqlite3_file* file) {
  // Closing the descriptor drops its locks too.
  const int fd = Of(file).fd;
  Of(file).fd = -1;
  return close(fd) == 0 || errno == EINTR ? SQLITE_OK : SQLITE_IOERR_CLOSE;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  auto* bytes = static_cast<char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t n = pread(Of(file).fd, bytes + done, amount - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SQLITE_IOERR_READ;
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  if (done == amount) return SQLITE_OK;
  // SQLite relies on the part past the end of the file reading as zeros.
  std::memset(bytes + done, 0, amount - done);
  return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  const auto* bytes = static_cast<const char*>(buffer);
  int done = 0;
  while (done < amount) {
    const ssize_t n = pwrite(Of(file).fd, bytes + done, amount - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    if (n == 0) return SQLITE_IOERR_WRITE;
    done += static_cast<int>(n);
  }
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  while (ftruncate(Of(file).fd, size) != 0) {
    if (errno != EINTR) return SQLITE_IOERR_TRUNCATE;
  }
  return SQLITE_OK;
}

int Sync(sqlite3_file* file, int) {
  return fsync(Of(file).fd) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  struct stat status {};
  if (fstat(Of(file).fd, &status) != 0) return SQLITE_IOERR_FSTAT;
  *size = status.st_size;
  return SQLITE_OK;
}

// SHARED: a read lock on the shared range. RESERVED: the write lock on the reserved byte.
// EXCLUSIVE: the write lock on the shared range, which no reader holds once it is granted; while
// readers still hold it, the pending byte is taken so that SQLite's own layer admits no new ones.
//
// In exclusive locking mode a connection keeps the exclusive lock from its first write until it
// closes, so there the reserved byte and the shared range are taken in one call when no reader is
// in, and kept through the step back to SHARED that SQLite takes on its way to closing.
int Lock(sqlite3_file* handle, int level) {
  File& file = Of(handle);
  if (file.level >= level) return SQLITE_OK;
  switch (level) {
    case SQLITE_LOCK_SHARED:
      if (!SetLock(file.fd, F_RDLCK, kSharedFirst, kSharedSize)) return SQLITE_BUSY;
      break;
    case SQLITE_LOCK_RESERVED:
      if (file.exclusiveMode && SetLock(file.fd, F_WRLCK, kReservedByte, 1 + kSharedSize)) {
        level = SQLITE_LOCK_EXCLUSIVE;
        break;
      }
      if (!SetLock(file.fd, F_WRLCK, kReservedByte, 1)) return SQLITE_BUSY;
      break;
    default:  // EXCLUSIVE; SQLite asks for PENDING only through it
      if (!SetLock(file.fd, F_WRLCK, kSharedFirst, kSharedSize)) {
        if (file.level < SQLITE_LOCK_PENDING && SetLock(file.fd, F_WRLCK, kPendingByte, 1))
          file.level = SQLITE_LOCK_PENDING;
        return SQLITE_BUSY;
      }
      level = SQLITE_LOCK_EXCLUSIVE;
      break;
  }
  file.level = level;
  return SQLITE_OK;
}

int Unlock(sqlite3_file* handle, int level) {
  File& file = Of(handle);
  if (file.level <= level) return SQLITE_OK;
  if (level == SQLITE_LOCK_NONE) {
    if (!SetLock(file.fd, F_UNLCK, 0, 0)) return SQLITE_IOERR_UNLOCK;
    file.level = level;
    return SQLITE_OK;
  }
  // Back to SHARED. In exclusive locking mode the exclusive lock stays until the connection
  // unlocks entirely. Otherwise one change: the pending and reserved bytes turn into read locks
  // with the shared range. Readers still get in; another writer cannot reserve the file until
  // this connection unlocks entirely, where SQLite's own layer would let it reserve and make it
  // wait at its commit instead.
  if (file.exclusiveMode && file.level == SQLITE_LOCK_EXCLUSIVE) return SQLITE_OK;
  if (!SetLock(file.fd, F_RDLCK, kPendingByte, 2 + kSharedSize)) return SQLITE_IOERR_RDLOCK;
  file.level = level;
  return SQLITE_OK;
}

int CheckReservedLock(sqlite3_file* handle, int* reserved) {
  File& file = Of(handle);
  if (file.level >= SQLITE_LOCK_RESERVED) {
    *reserved = 1;
    return SQLITE_OK;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kReservedByte;
  lock.l_len = 1;
  if (fcntl(file.fd, F_OFD_GETLK, &lock) != 0) return SQLITE_IOERR_CHECKRESERVEDLOCK;
  *reserved = lock.l_type != F_UNLCK;
  return SQLITE_OK;
}

// Only watches the locking mode go by; SQLite takes "not found" as the default for every
// control, and for every pragma as "handle it yourself".
int FileControl(sqlite3_file* handle, int operation, void* argument) {
  if (operation != SQLITE_FCNTL_PRAGMA) return SQLITE_NOTFOUND;
  // The pragma's name and value, or null for a query.
  const auto* words = static_cast<char**>(argument);
  if (sqlite3_stricmp(words[1], "locking_mode") == 0 && words[2] != nullptr)
    Of(handle).exclusiveMode = sqlite3_stricmp(words[2], "exclusive") == 0;
  return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file*) {
  return 4096;
}

int DeviceCharacteristics(sqlite3_file*) {
  return SQLITE_IOCAP_POWERSAFE_OVERWRITE;
}

// Version 1: no shared memory and no memory mapping.
sqlite3_io_methods MakeMethods() {
  sqlite3_io_methods methods{};
  methods.iVersion = 1;
  methods.xClose = Close;
  methods.xRead = Read;
  methods.xWrite = Write;
  methods.xTruncate = Truncate;
  methods.xSync = Sync;
  methods.xFileSize = FileSize;
  methods.xLock = Lock;
  methods.xUnlock = Unlock;
  methods.xCheckReservedLock = CheckReservedLock;
  methods.xFileControl = FileControl;
  methods.xSectorSize = SectorSize;
  methods.xDeviceCharacteristics = DeviceCharacteristics;
  return methods;
}

const sqlite3_io_methods kMethods = MakeMethods();

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* handle, int flags, int* outFlags) {
  sqlite3_vfs* fallback = Default();
  if (name == nullptr || (flags & SQLITE_OPEN_MAIN_DB) == 0)
    return fallback->xOpen(fallback, name, handle, flags, outFlags);

  int mode = O_CLOEXEC | O_NOFOLLOW;
  mode |= (flags & SQLITE_OPEN_READWRITE) != 0 ? O_RDWR : O_RDONLY;
  if ((flags & SQLITE_OPEN_CREATE) != 0) mode |= O_CREAT;
  if ((flags & SQLITE_OPEN_EXCLUSIVE) != 0) mode |= O_EXCL;
  int fd;
  do {
    fd = open(name, mode, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && fd <= STDERR_FILENO) {
    // With a standard stream closed, the file would get its number, and whatever is written
    // to that stream would land in the database.
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = high;
  }
  handle->pMethods = nullptr;
  if (fd < 0) return SQLITE_CANTOPEN;

  File& file = Of(handle);
  file.fd = fd;
  file.level = SQLITE_LOCK_NONE;
  file.exclusiveMode = false;
  file.base.pMethods = &kMethods;
  if (outFlags != nullptr) *outFlags = flags;
  return SQLITE_OK;
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (name[0] != '/') return Default()->xFullPathname(Default(), name, size, out);
  const size_t length = std::strlen(name);
  if (length >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

sqlite3_vfs MakeLayer() {
  sqlite3_vfs* fallback = Default();
  sqlite3_vfs layer{};
  layer.iVersion = 1;
  layer.szOsFile = std::max(fallback->szOsFile, static_cast<int>(sizeof(File)));
  layer.mxPathname = fallback->mxPathname;
  layer.zName = kName;
  layer.xOpen = Open;
  layer.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
    return Default()->xDelete(Default(), name, syncDir);
  };
  layer.xAccess = [](sqlite3_vfs*, const char* name, int what, int* result) {
    return Default()->xAccess(Default(), name, what, result);
  };
  layer.xFullPathname = FullPathname;
  layer.xDlOpen = [](sqlite3_vfs*, const char* name) {
    return Default()->xDlOpen(Default(), name);
  };
  layer.xDlError = [](sqlite3_vfs*, int size, char* out) {
    Default()->xDlError(Default(), size, out);
  };
  layer.xDlSym = [](sqlite3_vfs*, void* library, const char* symbol) {
    return Default()->xDlSym(Default(), library, symbol);
  };
  layer.xDlClose = [](sqlite3_vfs*, void* library) { Default()->xDlClose(Default(), library); };
  layer.xRandomness = [](sqlite3_vfs*, int size, char* out) {
    return Default()->xRandomness(Default(), size, out);
  };
  layer.xSleep = [](sqlite3_vfs*, int microseconds) {
    return Default()->xSleep(Default(), microseconds);
  };
  layer.xCurrentTime = [](sqlite3_vfs*, double* now) {
    return Default()->xCurrentTime(Default(), now);
  };
  layer.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
    return Default()->xGetLastError(Default(), size, out);
  };
  return layer;
}

}  // namespace

const char* LocationFileLayer() {
  static sqlite3_vfs layer = MakeLayer();
  static const bool registered = sqlite3_vfs_register(&layer, 0) == SQLITE_OK;
  (void)registered;
  return kName;
}
