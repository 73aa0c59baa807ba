// The machine's print jobs: one table in <root>/jobs.sqlite that every
// process of the machine reads and writes, so that a job spooled in one
// process is listed and controlled from any other.
//
// Crash safety: every change is one SQLite transaction (write-ahead log),
// so a process that dies leaves the table as its last commit had it. A job
// that a process is writing or printing is held by that process through an
// exclusive lock on run/spool/job-<id>.lock; the system drops the lock with
// the process, and the next reader that finds a spooling or printing job
// without its lock marks it JOB_STATUS_ERROR: it is never printed, and it
// can be deleted. Spool data lives in the spool folder under the job's id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quiv/kernel/export.h"

namespace quiv::spool {

enum class JobPhase : int {
  Spooling = 0,   // the application is writing it
  Queued = 1,     // complete, waiting for the port (or held)
  Printing = 2,   // a process sends its spool data to the port
  Abandoned = 3,  // its process died while writing or printing it
  Printed = 4,    // all of it reached the port; kept for its printer keeps printed jobs
};

struct JobRecord {
  DWORD id = 0;
  std::u16string printer;  // stored name of the printer
  std::u16string document, user, machine, datatype, outputFile, notifyName, parameters, printProcessor, driver;
  std::u16string statusText;  // set with SetJob; empty for none
  std::vector<BYTE> devMode;  // DEVMODEW bytes, empty for none
  DWORD status = 0;           // JOB_STATUS_* bits
  DWORD priority = 1;
  DWORD position = 0;  // filled in by the readers: 1 for the first job of its printer
  DWORD totalPages = 0, pagesPrinted = 0;
  DWORD startTime = 0, untilTime = 0;
  uint64_t size = 0;       // bytes the application wrote
  uint64_t sent = 0;       // bytes that went straight to the port
  uint64_t spooled = 0;    // bytes in the spool file
  uint64_t spoolSent = 0;  // bytes of the spool file the port already has
  uint64_t submitted = 0;  // FILETIME, UTC
  // When it began printing and when it printed (FILETIME, UTC; 0 for not
  // yet).
  uint64_t printStart = 0, printEnd = 0;
  JobPhase phase = JobPhase::Spooling;
  double order = 0;  // queue order within the printer
};

// The machine's time as a FILETIME (UTC).
QUIV_INTERNAL uint64_t FileTimeNow();

// The job's spool file: <spool folder>\<id, five digits>.SPL.
QUIV_INTERNAL std::u16string SpoolFilePath(DWORD id);

// The lock that marks a job as held by this process. Closing it (or the
// process ending) lets the others see the job as abandoned.
class QUIV_INTERNAL JobLock {
 public:
  JobLock() = default;
  ~JobLock() { Release(); }
  JobLock(const JobLock &) = delete;
  JobLock &operator=(const JobLock &) = delete;
  // False when another process holds it.
  bool Take(DWORD id);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  DWORD id_ = 0;
};

// True when some process holds the job's lock.
QUIV_INTERNAL bool JobLockHeld(DWORD id);

// A lock on a port: held while a job's data goes to it, so that the data
// of two jobs never interleave. Taken without waiting.
class QUIV_INTERNAL PortLock {
 public:
  PortLock() = default;
  ~PortLock() { Release(); }
  PortLock(const PortLock &) = delete;
  PortLock &operator=(const PortLock &) = delete;
  bool TryTake(const std::u16string &port);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

class QUIV_INTERNAL JobTable {
 public:
  static JobTable &Instance();

  // Adds a spooling job held by lock (taken here); record.id gets the new
  // id. A Windows error code.
  DWORD Add(JobRecord *record, JobLock *lock);
  // One job, or false when there is none.
  bool Get(DWORD id, JobRecord *record);
  // The jobs of a printer in queue order, positions filled in. Jobs whose
  // process died are marked on the way.
  std::vector<JobRecord> ForPrinter(const std::u16string &printer);
  DWORD CountForPrinter(const std::u16string &printer);
  // Reads a job, lets change edit it and writes it back in one
  // transaction. change returns false to leave it as it was. False when
  // the job is gone.
  bool Modify(DWORD id, const std::function<bool(JobRecord &)> &change);
  // Moves a job to a 1-based position in its printer's queue.
  bool MoveTo(DWORD id, DWORD position);
  // Removes a job and its spool file.
  bool Remove(DWORD id);
  // The next job to send for a printer: a job that went partly to the
  // port comes first, then the queued jobs by priority and order; claims it
  // for this process (Printing, locked). False when none is ready.
  bool ClaimNext(const std::u16string &printer, JobRecord *record, JobLock *lock);

  // A counter that moves on every change to the table, shared by the
  // processes of the machine: a writer looks at its job again only when it
  // moved.
  uint64_t ChangeCount();
  // Moves the counter on for a change kept elsewhere (a printer paused).
  void Touch();

  // Drops the connection (the machine changed, or a test wants a fresh
  // one).
  void Reset();

 private:
  JobTable() = default;
};

}  // namespace quiv::spool
