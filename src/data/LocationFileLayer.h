#pragma once

// The file layer under the location store's connections (a SQLite VFS), registered on first
// use; returns its name to open connections with.
//
// The store opens a connection for every operation, so the system calls made around one
// connection are much of an operation's cost, and SQLite's own Unix layer makes twice the calls
// the store needs: it looks at every folder of the path for links, checks more than once that
// the file has not moved, and takes and drops each lock in several steps. This layer opens the
// main database file itself and makes one call per read, write and lock change. Journal, WAL
// and temporary files go to SQLite's default layer, as does every other method.
//
// - Paths are used as given when absolute. A database file that is itself a symbolic link is
//   refused: its journal would be made beside the link, where no one reading the real file
//   looks for it.
// - Locks are open-file-description locks on SQLite's usual lock bytes, so this layer and
//   SQLite's own layer in another program exclude each other as SQLite's locks do. Inside this
//   process the file must be opened through this layer only: closing any descriptor of a file
//   drops the POSIX locks that SQLite's own layer holds on it. The app opens it nowhere else.
// - A new reader does not wait for a writer that is waiting for readers to leave; with one
//   short operation per connection, the writer's turn comes within one operation.
// - In exclusive locking mode, which keeps the exclusive lock from the first write to the
//   close, that lock is taken at once with the reserved one when no reader is in, and kept
//   until the connection unlocks entirely.
// - No shared memory: a file in WAL mode opens only in exclusive locking mode, which every store
//   connection sets before it reads.
const char* LocationFileLayer();
