// The machine-wide job table in <root>/jobs.sqlite, the job and port
// locks in run/spool/, and the shared change counter beside them.
#include "quiv/spool/job_table.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <winspool.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "quiv/kernel/machine.h"
#include "quiv/kernel/unicode.h"

namespace quiv::spool {

namespace {

// Version 2 added print_start and print_end.
constexpr int kSchemaVersion = 2;
// Ten seconds is how long a statement waits for another process's write lock before SQLite gives
// up. The wait happens with g_lock held, so other table calls in this process wait too.
constexpr int kBusyTimeoutMs = 10000;

// AUTOINCREMENT keeps SQLite from handing out the id of a deleted job again. The lock file and the
// spool file are named after the id, so a leftover file can't be taken for a newer job's.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS jobs("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " printer TEXT NOT NULL, printer_key TEXT NOT NULL,"
    " document TEXT, user TEXT, machine TEXT, datatype TEXT, output TEXT, notify TEXT,"
    " parameters TEXT, processor TEXT, driver TEXT, status_text TEXT, devmode BLOB,"
    " status INTEGER, priority INTEGER, total_pages INTEGER, pages_printed INTEGER,"
    " start_time INTEGER, until_time INTEGER, size INTEGER, sent INTEGER, spooled INTEGER,"
    " spool_sent INTEGER, submitted INTEGER, phase INTEGER, queue_order REAL,"
    " print_start INTEGER DEFAULT 0, print_end INTEGER DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS jobs_by_printer ON jobs(printer_key, queue_order);";

// What a table of an older version lacks. Run by whichever process opens
// it first; a second one finds the columns there and fails harmlessly.
const char *const kUpgrades[] = {
    "ALTER TABLE jobs ADD COLUMN print_start INTEGER DEFAULT 0",
    "ALTER TABLE jobs ADD COLUMN print_end INTEGER DEFAULT 0",
};

// The columns after the id, in the order BindFields binds them.
const char *const kFields[] = {
    "printer",  "printer_key", "document",      "user",       "machine",     "datatype",    "output",
    "notify",   "parameters",  "processor",     "driver",     "status_text", "devmode",     "status",
    "priority", "total_pages", "pages_printed", "start_time", "until_time",  "size",        "sent",
    "spooled",  "spool_sent",  "submitted",     "phase",      "queue_order", "print_start", "print_end",
};
// 28 fields at present, so kInsert uses ?1 to ?28 and kUpdate puts the id at ?29.
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

std::string Join(const std::function<std::string(int)> &item) {
  std::string out;
  for (int i = 0; i < kFieldCount; ++i) out += (i ? ", " : "") + item(i);
  return out;
}

// What ReadRow reads: the id and every field but the printer's key.
const std::string kColumns = "id, " + [] {
  // printer_key is derived from printer and not read back, so from document on the result columns
  // sit one below the bind parameters: document is bound as ?3 and read as column 2.
  std::string out;
  for (const char *field : kFields)
    if (std::string(field) != "printer_key") out += std::string(out.empty() ? "" : ", ") + field;
  return out;
}();
const std::string kInsert = "INSERT INTO jobs(" + Join([](int i) { return std::string(kFields[i]); }) + ") VALUES(" +
                            Join([](int i) { return "?" + std::to_string(i + 1); }) + ")";
const std::string kUpdate = "UPDATE jobs SET " +
                            Join([](int i) { return std::string(kFields[i]) + "=?" + std::to_string(i + 1); }) + " WHERE id=?" +
                            std::to_string(kFieldCount + 1);

// Upcased, so that names differing only in case share one queue, or one lock file in the case of
// ports.
std::string Key(const std::u16string &printer) { return Utf8FromUtf16(Upcase(printer)); }

std::string RunFolder() { return CurrentMachine().HostPath("run/spool"); }

// A failure to create the folder shows up as open returning -1. O_CLOEXEC matters for the locks: a
// program started from here would otherwise inherit the descriptor and keep the lock alive after
// this process is gone.
int OpenLockFile(const std::string &path) {
  std::error_code ignored;
  std::filesystem::create_directories(RunFolder(), ignored);
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

std::string JobLockPath(DWORD id) { return RunFolder() + "/job-" + std::to_string(id) + ".lock"; }

// A file name for any port name (they hold ':', '\' and '/').
std::string PortLockPath(const std::u16string &port) {
  // Each byte of the upcased name is xored in and multiplied through 64 bits. Processes meet at a
  // port only through this file name, so they must all compute it alike; with other constants they
  // would lock different files.
  uint64_t hash = 1469598103934665603ull;
  for (char c : Key(port)) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  // The longest result is 6 + 16 + 5 characters and the terminator, 28 bytes.
  char name[40];
  snprintf(name, sizeof name, "/port-%016llx.lock", static_cast<unsigned long long>(hash));
  return RunFolder() + name;
}

// The mapped counter of the open connection, read without the lock on the
// writers' path.
std::atomic<std::atomic<uint64_t> *> g_counter{nullptr};
// Moves on with every connection opened: what was read through an older
// one may be of another machine.
uint64_t g_connection = 0;

// The one connection of this process, opened on first use. Its methods expect g_lock to be held,
// except in the destructor.
class Db {
 public:
  ~Db() { Close(); }

  sqlite3 *Get() {
    // Checked on each call: SQLite does not allow a connection to be carried across fork, and the
    // current machine's root may have changed since the last call.
    pid_t pid = getpid();
    std::string path = CurrentMachine().HostPath("jobs.sqlite");
    if (db_ && (pid != pid_ || path != path_)) Close(pid != pid_);
    if (!db_) Open(path, pid);
    return db_;
  }

  void Close(bool abandon = false) {
    if (!db_) return;
    // A connection inherited over fork belongs to the parent.
    if (!abandon) sqlite3_close_v2(db_);
    db_ = nullptr;
    // Cleared before the unmapping, so that a ChangeCount that loads it from here on finds null
    // and goes through the lock. In a forked child munmap drops only the child's own mapping.
    g_counter.store(nullptr, std::memory_order_release);
    if (counter_) munmap(counter_, sizeof(uint64_t));
    counter_ = nullptr;
  }

  // Null when the table could not be opened or the counter file not mapped; callers must check.
  std::atomic<uint64_t> *Counter() {
    Get();
    return counter_;
  }

 private:
  void Open(const std::string &path, pid_t pid) {
    // NOMUTEX turns off SQLite's own locking of the connection, so g_lock is what keeps two
    // threads from using it at once.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it has to be closed. db_
      // then stays null, which Statement and Transaction accept, and the next Get tries again.
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    pid_ = pid;
    path_ = path;
    ++g_connection;
    // Set first, so that the statements below wait as well when another process is writing.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // With a write-ahead log, readers in other processes go on while one process writes. Together
    // with synchronous=NORMAL, a power cut may lose the last commits but leaves the database
    // consistent.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    Upgrade();
    int fd = OpenLockFile(RunFolder() + "/changes");
    if (fd >= 0) {
      struct stat st;
      // The file must hold the whole counter before it is mapped, since touching a mapped page
      // past the end of a file raises SIGBUS. Growing fills it with zeros, so a new counter starts
      // at 0; a file that is long enough keeps its count.
      if (fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(sizeof(uint64_t)) && ftruncate(fd, sizeof(uint64_t)) != 0) {
        close(fd);
        fd = -1;
      }
    }
    if (fd >= 0) {
      void *map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      // The mapping outlives the descriptor.
      close(fd);
      if (map != MAP_FAILED) counter_ = static_cast<std::atomic<uint64_t> *>(map);
    }
    g_counter.store(counter_, std::memory_order_release);
  }

  // A new database reports version 0 although kSchema has just created the full table. Both ALTER
  // statements then fail on the existing columns, which is ignored, and the version becomes 2, so
  // later openings return early.
  void Upgrade() {
    int version = 0;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    if (version >= kSchemaVersion) return;
    for (const char *sql : kUpgrades) sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), nullptr, nullptr, nullptr);
  }

  sqlite3 *db_ = nullptr;
  pid_t pid_ = 0;
  std::string path_;
  std::atomic<uint64_t> *counter_ = nullptr;
};

// Guards g_db, g_connection and g_queueCache. The helpers ending in Locked expect the caller to
// hold it.
std::mutex g_lock;
Db g_db;

// A prepared statement for one use.
class Statement {
 public:
  // With no database, or when preparing fails, stmt_ stays null: Row and Run then return false,
  // and sqlite3_finalize accepts null.
  Statement(sqlite3 *db, const std::string &sql) {
    if (db) sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  explicit operator bool() const { return stmt_ != nullptr; }
  Statement &Bind(int i, int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement &Bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement &Bind(int i, const std::string &v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The UTF-16 overload and the callers
    // binding Key(...) pass temporaries that are gone before the statement runs.
    sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement &Bind(int i, const std::u16string &v) { return Bind(i, Utf8FromUtf16(v)); }
  Statement &Bind(int i, const std::vector<BYTE> &v) {
    // An empty blob is stored as NULL, which Blob turns back into an empty vector.
    if (v.empty())
      sqlite3_bind_null(stmt_, i);
    else
      sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool Row() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  bool Run() {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  int64_t Int(int c) const { return sqlite3_column_int64(stmt_, c); }
  double Real(int c) const { return sqlite3_column_double(stmt_, c); }
  std::u16string Text(int c) const {
    // The pointer belongs to SQLite and holds only until the next step, so the text is converted
    // right away. NULL reads as an empty string.
    const unsigned char *t = sqlite3_column_text(stmt_, c);
    return t ? Utf16FromUtf8(reinterpret_cast<const char *>(t)) : std::u16string();
  }
  std::vector<BYTE> Blob(int c) const {
    // The blob is fetched before its length, because fetching can convert the value and change its
    // size.
    const BYTE *b = static_cast<const BYTE *>(sqlite3_column_blob(stmt_, c));
    int n = sqlite3_column_bytes(stmt_, c);
    return b ? std::vector<BYTE>(b, b + n) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt *stmt_ = nullptr;
};

// The indexes follow kColumns. A new field needs a place in kSchema, kUpgrades, kFields,
// BindFields and here, in matching order. The queue position is no column; PrinterJobsLocked works
// it out.
JobRecord ReadRow(const Statement &s) {
  JobRecord r;
  r.id = static_cast<DWORD>(s.Int(0));
  r.printer = s.Text(1);
  r.document = s.Text(2);
  r.user = s.Text(3);
  r.machine = s.Text(4);
  r.datatype = s.Text(5);
  r.outputFile = s.Text(6);
  r.notifyName = s.Text(7);
  r.parameters = s.Text(8);
  r.printProcessor = s.Text(9);
  r.driver = s.Text(10);
  r.statusText = s.Text(11);
  r.devMode = s.Blob(12);
  r.status = static_cast<DWORD>(s.Int(13));
  r.priority = static_cast<DWORD>(s.Int(14));
  r.totalPages = static_cast<DWORD>(s.Int(15));
  r.pagesPrinted = static_cast<DWORD>(s.Int(16));
  r.startTime = static_cast<DWORD>(s.Int(17));
  r.untilTime = static_cast<DWORD>(s.Int(18));
  r.size = static_cast<uint64_t>(s.Int(19));
  r.sent = static_cast<uint64_t>(s.Int(20));
  r.spooled = static_cast<uint64_t>(s.Int(21));
  r.spoolSent = static_cast<uint64_t>(s.Int(22));
  r.submitted = static_cast<uint64_t>(s.Int(23));
  r.phase = static_cast<JobPhase>(s.Int(24));
  r.order = s.Real(25);
  r.printStart = static_cast<uint64_t>(s.Int(26));
  r.printEnd = static_cast<uint64_t>(s.Int(27));
  return r;
}

// Binds every column but the id, from parameter 1 on; returns the next.
int BindFields(Statement &s, const JobRecord &r) {
  // The groups below must follow the order of kFields exactly: nothing checks it, and a swap would
  // store values under the wrong columns.
  int i = 1;
  auto put = [&](const auto &value) { s.Bind(i++, value); };
  put(r.printer);
  put(Key(r.printer));
  for (const std::u16string *text : {&r.document, &r.user, &r.machine, &r.datatype, &r.outputFile, &r.notifyName, &r.parameters,
                                     &r.printProcessor, &r.driver, &r.statusText})
    put(*text);
  put(r.devMode);
  // Widened explicitly, because an unsigned value would be ambiguous between the int64_t and
  // double overloads of Bind.
  for (DWORD value : {r.status, r.priority, r.totalPages, r.pagesPrinted, r.startTime, r.untilTime}) put(int64_t{value});
  // SQLite integers are signed; the cast back in ReadRow restores the same 64 bits.
  for (uint64_t value : {r.size, r.sent, r.spooled, r.spoolSent, r.submitted}) put(static_cast<int64_t>(value));
  put(int64_t{static_cast<int>(r.phase)});
  put(r.order);
  for (uint64_t value : {r.printStart, r.printEnd}) put(static_cast<int64_t>(value));
  return i;
}

// Overwrites the whole row, so r must have been read inside the same transaction, or another
// process's change would be lost. An id that no longer exists still gives true, with no row
// changed.
bool WriteRow(sqlite3 *db, const JobRecord &r) {
  Statement s(db, kUpdate);
  int next = BindFields(s, r);
  s.Bind(next, int64_t{r.id});
  return s.Run();
}

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what is read inside the transaction still
  // holds when it is written. A plain BEGIN would take it only at the first write, after another
  // process might have changed the rows.
  explicit Transaction(sqlite3 *db) : db_(db) {
    ok_ = db && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    if (ok_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool Ok() const { return ok_; }
  bool Commit() {
    // Set whatever the outcome, since a failed COMMIT is rolled back here and not a second time by
    // the destructor.
    done_ = true;
    bool committed = ok_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!committed && ok_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (committed) {
      // Counted only after the commit. Raised earlier, it would let another process read the old
      // rows and keep them under the new count.
      if (auto *counter = g_db.Counter()) counter->fetch_add(1, std::memory_order_acq_rel);
    }
    return committed;
  }

 private:
  sqlite3 *db_;
  bool ok_ = false, done_ = false;
};

// Called only after the deletion is committed; a rollback would otherwise bring back a row whose
// spool data is gone.
void RemoveJobFiles(DWORD id) {
  DeleteFileW(SpoolFilePath(id).c_str());
  unlink(JobLockPath(id).c_str());
}

// A spooling or printing job whose process no longer holds its lock.
bool Orphaned(const JobRecord &r) {
  // The kernel drops the lock when the holding process dies, so no clean-up by that process is
  // needed. Jobs in other phases have no holder and are not looked at.
  return (r.phase == JobPhase::Spooling || r.phase == JobPhase::Printing) && !JobLockHeld(r.id);
}

void MarkAbandoned(JobRecord &r) {
  r.phase = JobPhase::Abandoned;
  // Other bits survive: a paused spooling job, 1 | 8, becomes 1 | 2.
  r.status = (r.status | JOB_STATUS_ERROR) & ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
}

// Marks the orphans among rows, in the table and in rows.
void SweepLocked(sqlite3 *db, std::vector<JobRecord> &rows) {
  // A first look without a transaction, so that reading a queue with no orphans takes no write
  // lock.
  bool any = false;
  for (const JobRecord &r : rows) any = any || Orphaned(r);
  if (!any) return;
  // SQLite transactions do not nest, so this must not run inside one. That is why Modify, MoveTo
  // and ClaimNext read through SelectLocked and not PrinterJobsLocked.
  Transaction t(db);
  if (!t.Ok()) return;
  std::vector<DWORD> gone;
  for (JobRecord &r : rows) {
    if (!Orphaned(r)) continue;
    // Read it again inside the transaction: it may have moved on.
    Statement s(db, std::string("SELECT ") + kColumns + " FROM jobs WHERE id=?1");
    s.Bind(1, int64_t{r.id});
    if (!s.Row()) continue;
    JobRecord now = ReadRow(s);
    if (!Orphaned(now)) {
      r = now;
      continue;
    }
    if (now.status & JOB_STATUS_DELETING) {
      // Deleted while its process lived: it goes now.
      Statement d(db, "DELETE FROM jobs WHERE id=?1");
      d.Bind(1, int64_t{r.id});
      d.Run();
      gone.push_back(r.id);
      continue;
    }
    MarkAbandoned(now);
    WriteRow(db, now);
    r.phase = now.phase;
    r.status = now.status;
  }
  if (!t.Commit()) return;
  for (DWORD id : gone) RemoveJobFiles(id);
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const JobRecord &r) { return std::find(gone.begin(), gone.end(), r.id) != gone.end(); }),
             rows.end());
}

// The last queue ForPrinter read, with the change count it was read at.
struct QueueCache {
  bool valid = false;
  uint64_t connection = 0;
  uint64_t count = 0;
  std::string key;
  std::vector<JobRecord> rows;
} g_queueCache;

// where is pasted into the SQL, so values belong in bind. A statement that fails gives an empty
// list, just like one that matches nothing.
std::vector<JobRecord> SelectLocked(sqlite3 *db, const std::string &where, const std::function<void(Statement &)> &bind) {
  std::vector<JobRecord> out;
  Statement s(db, std::string("SELECT ") + kColumns + " FROM jobs " + where);
  if (!s) return out;
  bind(s);
  while (s.Row()) out.push_back(ReadRow(s));
  return out;
}

std::vector<JobRecord> PrinterJobsLocked(sqlite3 *db, const std::u16string &printer) {
  std::vector<JobRecord> rows =
      SelectLocked(db, "WHERE printer_key=?1 ORDER BY queue_order, id", [&](Statement &s) { s.Bind(1, Key(printer)); });
  SweepLocked(db, rows);
  // Numbered after the sweep, so that a job removed there leaves no gap: of three rows with the
  // second one gone, the others get 1 and 2.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].position = static_cast<DWORD>(i + 1);
  return rows;
}

}  // namespace

uint64_t FileTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // A FILETIME counts units of 100 ns; the two halves are joined into one number that can be
  // compared and stored.
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::u16string SpoolFilePath(DWORD id) {
  const Machine &m = CurrentMachine();
  std::u16string folder = m.IsNt() ? m.SystemDirectory() + u"\\spool\\PRINTERS" : m.WindowsDirectory() + u"\\SPOOL\\PRINTERS";
  char name[16];
  // Job 7 gives 00007.SPL. The largest id has ten digits, which with the extension and the
  // terminator makes 15 bytes, so the name always fits.
  snprintf(name, sizeof name, "%05u.SPL", static_cast<unsigned>(id));
  return folder + u"\\" + Utf16FromUtf8(name);
}

// --- locks -----------------------------------------------------------------

namespace {

// An exclusive lock on a lock file, taken without waiting: its descriptor,
// or -1 when another process holds it.
int TakeLockFile(const std::string &path) {
  int fd = OpenLockFile(path);
  if (fd < 0) return -1;
  // flock ties the lock to this opening of the file, not to the process, so two holders inside one
  // process exclude each other too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool JobLock::Take(DWORD id) {
  Release();
  fd_ = TakeLockFile(JobLockPath(id));
  id_ = id;
  return fd_ >= 0;
}

void JobLock::Release() {
  // Closing the descriptor gives up the lock. The file itself stays until RemoveJobFiles deletes
  // it.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool JobLockHeld(DWORD id) {
  // Opened without O_CREAT, so asking about a job leaves no file behind, and a missing file means
  // no holder. If the lock turns out to be free, the probe's own hold on it ends with the close.
  int fd = open(JobLockPath(id).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

// The lock goes by port name, so printers that share a port take turns on it.
bool PortLock::TryTake(const std::u16string &port) {
  Release();
  fd_ = TakeLockFile(PortLockPath(port));
  return fd_ >= 0;
}

void PortLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// --- the table -------------------------------------------------------------

JobTable &JobTable::Instance() {
  static JobTable table;
  static std::once_flag reloadHook;
  // Registered once per process. After a machine reload the hook drops the connection and the
  // cached queue.
  std::call_once(reloadHook, [] { OnMachineReload([] { JobTable::Instance().Reset(); }); });
  return table;
}

DWORD JobTable::Add(JobRecord *record, JobLock *lock) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  Transaction t(db);
  if (!t.Ok()) return ERROR_NOT_READY;
  {
    // New jobs go behind the last one: a highest order of 3 gives 4, and an empty queue gives 0 +
    // 1. The write lock already held keeps two processes from picking the same place.
    Statement last(db, "SELECT COALESCE(MAX(queue_order), 0) FROM jobs WHERE printer_key=?1");
    last.Bind(1, Key(record->printer));
    record->order = last.Row() ? last.Real(0) + 1 : 1;
  }
  Statement s(db, kInsert);
  BindFields(s, *record);
  if (!s.Run()) return ERROR_NOT_READY;
  // Belongs to the insert above, because g_lock keeps other threads from inserting through this
  // connection in between.
  record->id = static_cast<DWORD>(sqlite3_last_insert_rowid(db));
  // Held before anyone can see the job.
  if (!lock->Take(record->id)) return ERROR_NOT_READY;
  if (!t.Commit()) {
    lock->Release();
    return ERROR_NOT_READY;
  }
  return ERROR_SUCCESS;
}

bool JobTable::Get(DWORD id, JobRecord *record) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  // Read first only to learn the printer. The position is not stored, so the printer's whole queue
  // has to be read after it.
  std::vector<JobRecord> rows = SelectLocked(db, "WHERE id=?1", [&](Statement &s) { s.Bind(1, int64_t{id}); });
  if (rows.empty()) return false;
  *record = rows[0];
  // The position within its printer's queue.
  std::vector<JobRecord> queue = PrinterJobsLocked(db, record->printer);
  for (const JobRecord &r : queue)
    if (r.id == id) *record = r;
  return true;
}

std::vector<JobRecord> JobTable::ForPrinter(const std::u16string &printer) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  // The queue as last read, while nothing changed in the table and no
  // holder of its jobs died since (a size query and its fetch read once).
  std::atomic<uint64_t> *counter = g_db.Counter();
  // Read before the rows, so that a change made meanwhile can only leave the cache looking too
  // old. If the count is 41 and the sweep below commits, it moves to 42 while the cache says 41,
  // and the next call reads again.
  uint64_t count = counter ? counter->load(std::memory_order_acquire) : 0;
  std::string key = Key(printer);
  if (counter && g_queueCache.valid && g_queueCache.connection == g_connection && g_queueCache.count == count &&
      g_queueCache.key == key && std::none_of(g_queueCache.rows.begin(), g_queueCache.rows.end(), Orphaned))
    return g_queueCache.rows;
  std::vector<JobRecord> rows = PrinterJobsLocked(db, printer);
  g_queueCache = {true, g_connection, count, key, rows};
  return rows;
}

// Counts rows as they stand, without sweeping, so jobs whose process has died are included.
DWORD JobTable::CountForPrinter(const std::u16string &printer) {
  std::lock_guard<std::mutex> hold(g_lock);
  Statement s(g_db.Get(), "SELECT COUNT(*) FROM jobs WHERE printer_key=?1");
  s.Bind(1, Key(printer));
  return s.Row() ? static_cast<DWORD>(s.Int(0)) : 0;
}

// change runs with g_lock and the write transaction held. It must not call back into JobTable,
// since the mutex is not recursive, and it should be quick, since other processes' writers wait
// for it.
bool JobTable::Modify(DWORD id, const std::function<bool(JobRecord &)> &change) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  Transaction t(db);
  if (!t.Ok()) return false;
  std::vector<JobRecord> rows = SelectLocked(db, "WHERE id=?1", [&](Statement &s) { s.Bind(1, int64_t{id}); });
  if (rows.empty()) return false;
  JobRecord &r = rows[0];
  // Done before change sees the record, so that it decides on the job's real state and not on that
  // of a dead process.
  if (Orphaned(r)) MarkAbandoned(r);
  // True here means that the job exists. Nothing is written: the transaction rolls back, and the
  // orphan mark just set is dropped with it.
  if (!change(r)) return true;
  return WriteRow(db, r) && t.Commit();
}

bool JobTable::MoveTo(DWORD id, DWORD position) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  Transaction t(db);
  if (!t.Ok()) return false;
  std::vector<JobRecord> rows = SelectLocked(db, "WHERE id=?1", [&](Statement &s) { s.Bind(1, int64_t{id}); });
  if (rows.empty()) return false;
  std::vector<JobRecord> queue =
      SelectLocked(db, "WHERE printer_key=?1 ORDER BY queue_order, id", [&](Statement &s) { s.Bind(1, Key(rows[0].printer)); });
  std::vector<DWORD> ids;
  for (const JobRecord &r : queue)
    if (r.id != id) ids.push_back(r.id);
  // Positions count from 1; 0 or one past the end means last. With jobs 5, 6, 7, moving 7 to
  // position 1 leaves 5 and 6, inserts at index 0 and gives 7, 5, 6.
  size_t at = std::min<size_t>(position ? position - 1 : ids.size(), ids.size());
  ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
  // The whole queue is renumbered from 1 in one transaction, so other processes see the old order
  // or the new one and no mixture.
  for (size_t i = 0; i < ids.size(); ++i) {
    Statement s(db, "UPDATE jobs SET queue_order=?1 WHERE id=?2");
    s.Bind(1, static_cast<double>(i + 1)).Bind(2, int64_t{ids[i]});
    if (!s.Run()) return false;
  }
  return t.Commit();
}

bool JobTable::Remove(DWORD id) {
  bool removed;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    sqlite3 *db = g_db.Get();
    Transaction t(db);
    if (!t.Ok()) return false;
    Statement s(db, "DELETE FROM jobs WHERE id=?1");
    s.Bind(1, int64_t{id});
    // A delete that matches no row still runs without error, so the change count tells whether
    // there was such a job. If not, nothing is committed and no files are touched.
    removed = s.Run() && sqlite3_changes(db) > 0 && t.Commit();
  }
  if (removed) RemoveJobFiles(id);
  return removed;
}

bool JobTable::ClaimNext(const std::u16string &printer, JobRecord *record, JobLock *lock) {
  std::lock_guard<std::mutex> hold(g_lock);
  sqlite3 *db = g_db.Get();
  Transaction t(db);
  if (!t.Ok()) return false;
  std::vector<JobRecord> queue =
      SelectLocked(db, "WHERE printer_key=?1 ORDER BY queue_order, id", [&](Statement &s) { s.Bind(1, Key(printer)); });
  const JobRecord *pick = nullptr;
  // A job the port has part of keeps the port until it is done.
  for (const JobRecord &r : queue)
    if (r.phase == JobPhase::Queued && (r.sent > 0 || r.spoolSent > 0)) pick = &r;
  // When the job already begun is held, nothing is claimed at all; another job's data would
  // otherwise land in the middle of its output.
  if (pick && (pick->status & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_DELETING))) return false;
  if (!pick) {
    for (const JobRecord &r : queue) {
      if (r.phase != JobPhase::Queued || (r.status & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_DELETING))) continue;
      // Strictly greater, so that among equal priorities the earlier job wins: for priorities 1,
      // 5, 5 in queue order the second is picked.
      if (!pick || r.priority > pick->priority) pick = &r;
    }
  }
  if (!pick) return false;
  JobRecord claimed = *pick;
  // Taken before the commit. A job seen as printing with its lock free would be marked as
  // abandoned by the next process that reads the queue.
  if (!lock->Take(claimed.id)) return false;
  claimed.phase = JobPhase::Printing;
  claimed.status = (claimed.status | JOB_STATUS_PRINTING) & ~JOB_STATUS_RESTART;
  // A job resumed after a pause or a port failure keeps its first start time.
  if (!claimed.printStart) claimed.printStart = FileTimeNow();
  if (!WriteRow(db, claimed) || !t.Commit()) {
    lock->Release();
    return false;
  }
  *record = claimed;
  return true;
}

// Cheap enough to ask on each write: once the counter is mapped it is a single atomic read.
// Callers compare it for equality with the count they saw last. Without a counter it is 0
// throughout.
uint64_t JobTable::ChangeCount() {
  std::atomic<uint64_t> *counter = g_counter.load(std::memory_order_acquire);
  if (!counter) {
    std::lock_guard<std::mutex> hold(g_lock);
    counter = g_db.Counter();
  }
  return counter ? counter->load(std::memory_order_acquire) : 0;
}

// Raises the count without changing a row, which makes sessions and ForPrinter look again.
// JobSession::Refresh checks whether the printer is paused only when the count has moved.
void JobTable::Touch() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (auto *counter = g_db.Counter()) counter->fetch_add(1, std::memory_order_acq_rel);
}

// Nothing is reopened here; the next call does that through Get, with the path of the machine then
// current.
void JobTable::Reset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_queueCache = QueueCache();
  g_db.Close();
}

}  // namespace quiv::spool
