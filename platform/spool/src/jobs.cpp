// Print jobs: StartDocPrinter, StartPagePrinter, WritePrinter,
// ReadPrinter, EndPagePrinter, EndDocPrinter, AbortPrinter, and the
// spooler's side of EngWritePrinter.
//
// A job's data streams: while its printer's port is free and nothing holds
// the job, each write goes straight to the port; otherwise (the port busy,
// the printer or the job paused) it goes to the job's spool file, and the
// spool data is sent when the job is released, by whichever process of the
// machine releases it or frees the port. The whole job is never in memory.
#include "quiv/kernel/errors.h"
#include "quiv/spool/jobs.h"

#include <winsplp.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>

#include "quiv/kernel/machine.h"
#include "quiv/spool/driver_host.h"
#include "quiv/spool/engine_hook.h"
#include "quiv/spool/job_table.h"
#include "quiv/spool/port_session.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace quiv::spool {

namespace {

constexpr DWORD kChunk = 64 * 1024;
// A failing port is tried again this often, this far apart, before the
// write fails (the job shows JOB_STATUS_ERROR meanwhile).
constexpr int kPortRetries = 3;
constexpr DWORD kPortRetryMs = 1000;
// The table learns a job's size and pages at most this often while it
// spools.
constexpr DWORD kProgressMs = 250;

const char16_t *const kDatatypes[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"TEXT",
                                      u"NT EMF 1.003", u"NT EMF 1.006",      u"NT EMF 1.007",  u"NT EMF 1.008"};

bool IsRawDatatype(const std::u16string &datatype) {
  return EqualsNoCase(datatype, u"RAW") || EqualsNoCase(datatype, u"RAW [FF appended]") ||
         EqualsNoCase(datatype, u"RAW [FF auto]");
}

bool KnownDatatype(const std::u16string &datatype) {
  return std::any_of(std::begin(kDatatypes), std::end(kDatatypes), [&](const char16_t *d) { return EqualsNoCase(d, datatype); });
}

std::u16string UserName() {
  WCHAR name[256];
  DWORD size = 256;
  return GetUserNameW(name, &size) ? std::u16string(name) : std::u16string();
}

std::u16string MachineName() {
  WCHAR name[64];
  DWORD size = 64;
  return GetComputerNameW(name, &size) ? u"\\\\" + std::u16string(name) : std::u16string();
}

// A file of the spool folder, written at its end.
HANDLE OpenSpoolForWrite(DWORD id) {
  std::u16string path = SpoolFilePath(id);
  // The spool folder and the folders above it, as far as they are missing.
  for (size_t slash = path.find(u'\\', 3); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1))
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

// Sends a buffer to a port whole, trying a failing port again; while it
// fails the job shows JOB_STATUS_ERROR. stop tells whether the job went
// away meanwhile.
template <class Stop>
BOOL SendToPort(PortSession &port, DWORD id, const BYTE *data, DWORD size, DWORD *written, Stop stop) {
  *written = 0;
  int failures = 0;
  bool flagged = false;
  BOOL ok = TRUE;
  while (*written < size) {
    DWORD n = 0;
    if (port.Write(data + *written, size - *written, &n) && n > 0) {
      *written += n;
      failures = 0;
      continue;
    }
    DWORD error = GetLastError() ? GetLastError() : ERROR_NOT_READY;
    if (!flagged) {
      JobTable::Instance().Modify(id, [](JobRecord &r) {
        r.status |= JOB_STATUS_ERROR;
        return true;
      });
      flagged = true;
    }
    if (++failures > kPortRetries || stop()) {
      SetLastError(error);
      ok = FALSE;
      break;
    }
    Sleep(kPortRetryMs);
  }
  if (flagged && ok)
    JobTable::Instance().Modify(id, [](JobRecord &r) {
      r.status &= ~JOB_STATUS_ERROR;
      return true;
    });
  return ok;
}

bool KeepsPrintedJobs(const std::u16string &printer) {
  PrinterRecord r;
  return ReadPrinterRecord(printer, &r) && (r.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
}

// A job all of whose data reached the port. A printer that keeps printed
// jobs keeps it, JOB_STATUS_PRINTED, with its spool file for a restart;
// otherwise it leaves the queue. update brings its record up to date.
void JobPrinted(DWORD id, const std::function<void(JobRecord &)> &update) {
  bool kept = false;
  JobTable::Instance().Modify(id, [&](JobRecord &r) {
    if (!KeepsPrintedJobs(r.printer)) return false;
    update(r);
    r.phase = JobPhase::Printed;
    r.status =
        (r.status & ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING | JOB_STATUS_ERROR | JOB_STATUS_RESTART)) | JOB_STATUS_PRINTED;
    r.pagesPrinted = r.totalPages;
    r.printEnd = FileTimeNow();
    kept = true;
    return true;
  });
  if (!kept) JobTable::Instance().Remove(id);
}

}  // namespace

// One document open on a printer handle.
class JobSession {
 public:
  ~JobSession() { Close(); }

  // --- set-up ---
  DWORD Begin(const JobRecord &start);
  // DrvSplStartDoc of the printer's spooler-side DLL, if it has one, with
  // a handle of its own whose writes go to the port.
  DWORD StartDriver(const std::shared_ptr<JobSession> &self);

  // --- the application's side ---
  BOOL Write(LPVOID data, DWORD size, LPDWORD written);
  // What the job's port answers (ReadPrinter).
  BOOL Read(BYTE *data, DWORD size, DWORD *read);
  BOOL StartPage();
  BOOL EndPage();
  BOOL End();
  BOOL Abort();

  // --- the output side: what reaches the port ---
  BOOL WriteOutput(const BYTE *data, DWORD size, DWORD *written);

  DWORD Id() const { return record_.id; }

 private:
  void Refresh();
  BOOL SpoolWrite(const BYTE *data, DWORD size);
  // A printer that keeps printed jobs: what went straight to the port is
  // copied into the spool file too, so that it holds the whole job.
  void KeepCopy(const BYTE *data, DWORD size);
  BOOL Drain();
  // The counters of the job so far, into its record.
  void StoreProgress(JobRecord &r) const;
  void Progress(bool force);
  void Close();
  void CloseOutputHandle();
  // The job was deleted: it leaves the queue now, and the writer's calls
  // fail from here on.
  void Cancelled();

  std::mutex mutex_;
  JobRecord record_;
  std::u16string portName_;
  JobLock lock_;
  PortLock portLock_;
  std::unique_ptr<PortSession> port_;  // set while the job streams to the port
  HANDLE spool_ = INVALID_HANDLE_VALUE;
  bool held_ = false, deleted_ = false;
  // The printer keeps printed jobs: the spool file holds the whole job,
  // and spoolSent_ says how much of it the port has.
  bool keep_ = false;
  uint64_t seen_ = ~uint64_t{0};
  uint64_t size_ = 0, sent_ = 0, spooled_ = 0, spoolSent_ = 0;
  DWORD totalPages_ = 0, pagesPrinted_ = 0;
  DWORD lastProgress_ = 0;
  std::unique_ptr<SplDriver> driver_;
  HANDLE outputHandle_ = nullptr;
};

namespace {

// Jobs queued before this one print first: it spools behind them.
bool JobsWaiting(const std::u16string &printer, DWORD except) {
  for (const JobRecord &r : JobTable::Instance().ForPrinter(printer))
    if (r.id != except && (r.phase == JobPhase::Queued || r.phase == JobPhase::Printing)) return true;
  return false;
}

}  // namespace

bool PrinterPaused(const std::u16string &printer) {
  PrinterRecord r;
  return ReadPrinterRecord(printer, &r) && (r.status & PRINTER_STATUS_PAUSED);
}

DWORD JobSession::Begin(const JobRecord &start) {
  record_ = start;
  PrinterRecord printer;
  ReadPrinterRecord(record_.printer, &printer);
  portName_ = FirstPort(printer.port);
  DWORD error = JobTable::Instance().Add(&record_, &lock_);
  if (error != ERROR_SUCCESS) return error;
  seen_ = JobTable::Instance().ChangeCount();
  // Straight to the port when it is free and the printer does not hold its
  // jobs.
  held_ = (printer.status & PRINTER_STATUS_PAUSED) != 0;
  keep_ = (printer.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
  if (!held_ && !JobsWaiting(record_.printer, record_.id) && portLock_.TryTake(portName_)) {
    port_ = OpenPortSession({portName_, record_.printer, record_.id, record_.document, record_.outputFile});
    if (!port_) portLock_.Release();
  }
  if (port_) {
    JobTable::Instance().Modify(record_.id, [](JobRecord &r) {
      r.status |= JOB_STATUS_PRINTING;
      r.printStart = FileTimeNow();
      return true;
    });
  }
  return ERROR_SUCCESS;
}

DWORD JobSession::StartDriver(const std::shared_ptr<JobSession> &self) {
  // Printer-ready data (a RAW job: the management library's requests, a
  // file sent to the printer) goes to the port as it is; the graphics
  // driver's data goes through the printer's spooler-side DLL.
  if (IsRawDatatype(record_.datatype)) return ERROR_SUCCESS;
  DWORD error = ERROR_SUCCESS;
  driver_ = SplDriver::ForPrinter(record_.printer, &error);
  if (!driver_) return error;
  auto output = std::make_shared<PrinterHandle>();
  output->printer = record_.printer;
  output->access = PRINTER_ALL_ACCESS;
  output->jobOutput = true;
  output->job = self;
  outputHandle_ = InsertHandle(output);
  if (!outputHandle_) return GetLastError();
  SetLastError(ERROR_SUCCESS);
  if (!driver_->StartDoc(outputHandle_, record_.id)) {
    error = GetLastError() ? GetLastError() : ERROR_NOT_READY;
    driver_.reset();
    return error;
  }
  return ERROR_SUCCESS;
}

void JobSession::Refresh() {
  uint64_t count = JobTable::Instance().ChangeCount();
  if (count == seen_) return;
  seen_ = count;
  JobRecord now;
  if (!JobTable::Instance().Get(record_.id, &now)) {
    deleted_ = true;
    return;
  }
  deleted_ = (now.status & JOB_STATUS_DELETING) != 0;
  held_ = (now.status & JOB_STATUS_PAUSED) || PrinterPaused(record_.printer);
}

void JobSession::KeepCopy(const BYTE *data, DWORD size) {
  if (!size) return;
  if (SpoolWrite(data, size)) {
    spoolSent_ += size;
    return;
  }
  // No room for the copy: the job prints on, but cannot print again.
  if (spool_ != INVALID_HANDLE_VALUE) CloseHandle(spool_);
  spool_ = INVALID_HANDLE_VALUE;
  DeleteFileW(SpoolFilePath(record_.id).c_str());
  sent_ += spooled_ + size;
  spooled_ = spoolSent_ = 0;
  keep_ = false;
}

BOOL JobSession::SpoolWrite(const BYTE *data, DWORD size) {
  if (spool_ == INVALID_HANDLE_VALUE) spool_ = OpenSpoolForWrite(record_.id);
  if (spool_ == INVALID_HANDLE_VALUE) return FALSE;
  DWORD n = 0;
  if (!WriteFile(spool_, data, size, &n, nullptr) || n != size) return FALSE;
  spooled_ += size;
  return TRUE;
}

// Sends what the port has not had of the spool file, then drops it (a
// kept job keeps it).
BOOL JobSession::Drain() {
  if (spooled_ == spoolSent_) return TRUE;
  HANDLE in = CreateFileW(SpoolFilePath(record_.id).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  LONG high = static_cast<LONG>(spoolSent_ >> 32);
  SetFilePointer(in, static_cast<LONG>(spoolSent_ & 0xFFFFFFFF), &high, FILE_BEGIN);
  std::vector<BYTE> buffer(kChunk);
  BOOL ok = TRUE;
  while (spoolSent_ < spooled_) {
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, spooled_ - spoolSent_)), got = 0, written = 0;
    if (!ReadFile(in, buffer.data(), want, &got, nullptr) || got == 0) {
      ok = FALSE;
      break;
    }
    ok = SendToPort(*port_, record_.id, buffer.data(), got, &written, [] { return false; });
    spoolSent_ += written;
    if (!ok) break;
  }
  CloseHandle(in);
  if (ok && !keep_) {
    if (spool_ != INVALID_HANDLE_VALUE) CloseHandle(spool_);
    spool_ = INVALID_HANDLE_VALUE;
    DeleteFileW(SpoolFilePath(record_.id).c_str());
    sent_ += spooled_;
    spooled_ = spoolSent_ = 0;
  }
  return ok;
}

void JobSession::StoreProgress(JobRecord &r) const {
  r.size = size_;
  r.sent = sent_;
  r.spooled = spooled_;
  r.spoolSent = spoolSent_;
  r.totalPages = totalPages_;
  r.pagesPrinted = pagesPrinted_;
}

void JobSession::Progress(bool force) {
  DWORD now = GetTickCount();
  if (!force && now - lastProgress_ < kProgressMs) return;
  lastProgress_ = now;
  JobTable::Instance().Modify(record_.id, [&](JobRecord &r) {
    StoreProgress(r);
    return true;
  });
  // Our own change: no need to look at the job again for it.
  seen_ = JobTable::Instance().ChangeCount();
}

BOOL JobSession::WriteOutput(const BYTE *data, DWORD size, DWORD *written) {
  std::lock_guard<std::mutex> hold(mutex_);
  *written = 0;
  Refresh();
  if (deleted_) {
    Cancelled();
    return FALSE;
  }
  if (size == 0) return TRUE;
  if (port_ && !held_) {
    if (!Drain()) return FALSE;
    BOOL ok = SendToPort(*port_, record_.id, data, size, written, [&] {
      seen_ = ~uint64_t{0};
      Refresh();
      return deleted_;
    });
    if (keep_)
      KeepCopy(data, *written);
    else
      sent_ += *written;
    if (!driver_) size_ += *written;
    Progress(false);
    return ok;
  }
  if (!SpoolWrite(data, size)) return FALSE;
  *written = size;
  if (!driver_) size_ += size;
  Progress(false);
  return TRUE;
}

BOOL JobSession::Write(LPVOID data, DWORD size, LPDWORD written) {
  if (!driver_) return WriteOutput(static_cast<const BYTE *>(data), size, written);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Refresh();
    if (deleted_) {
      *written = 0;
      Cancelled();
      return FALSE;
    }
  }
  // The DLL writes to the port through the spooler's handle meanwhile: no
  // lock is held across the call.
  BOOL ok = driver_->Write(data, size, written);
  std::lock_guard<std::mutex> hold(mutex_);
  size_ += size;
  Progress(false);
  return ok;
}

BOOL JobSession::Read(BYTE *data, DWORD size, DWORD *read) {
  std::lock_guard<std::mutex> hold(mutex_);
  *read = 0;
  Refresh();
  if (deleted_) {
    Cancelled();
    return FALSE;
  }
  if (!port_) {
    // Spooled behind other jobs or a paused printer: the port is not the
    // job's to read from.
    return Fail(ERROR_NOT_READY);
  }
  return port_->Read(data, size, read);
}

BOOL JobSession::StartPage() {
  BOOL ok = driver_ ? driver_->StartPage() : TRUE;
  std::lock_guard<std::mutex> hold(mutex_);
  ++totalPages_;
  Progress(true);
  return ok;
}

BOOL JobSession::EndPage() {
  BOOL ok = driver_ ? driver_->EndPage() : TRUE;
  std::lock_guard<std::mutex> hold(mutex_);
  if (port_ && !held_) pagesPrinted_ = totalPages_;
  Progress(true);
  return ok;
}

void JobSession::CloseOutputHandle() {
  if (outputHandle_) RemoveHandle(outputHandle_);
  outputHandle_ = nullptr;
}

BOOL JobSession::End() {
  if (driver_) driver_->EndDoc();
  CloseOutputHandle();
  std::unique_lock<std::mutex> hold(mutex_);
  seen_ = ~uint64_t{0};
  Refresh();
  if (deleted_) {
    Close();
    JobTable::Instance().Remove(record_.id);
    hold.unlock();
    Despool(record_.printer);
    return Fail(ERROR_PRINT_CANCELLED);
  }
  BOOL ok = TRUE;
  if (port_ && !held_ && (ok = Drain())) {
    Close();
    pagesPrinted_ = totalPages_;
    JobPrinted(record_.id, [&](JobRecord &r) { StoreProgress(r); });
  } else {
    // Held, or its port failed: the job waits in the queue with what it
    // has not sent yet. Whatever went to the port keeps it reserved.
    if (port_ && !held_) pagesPrinted_ = totalPages_;
    Close();
    JobTable::Instance().Modify(record_.id, [&](JobRecord &r) {
      r.phase = JobPhase::Queued;
      r.status &= ~(JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING);
      StoreProgress(r);
      return true;
    });
  }
  lock_.Release();
  hold.unlock();
  Despool(record_.printer);
  return ok;
}

BOOL JobSession::Abort() {
  if (driver_) driver_->Abort();
  CloseOutputHandle();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Close();
    JobTable::Instance().Remove(record_.id);
    lock_.Release();
  }
  Despool(record_.printer);
  return TRUE;
}

void JobSession::Cancelled() {
  Close();
  JobTable::Instance().Remove(record_.id);
  SetLastError(ERROR_PRINT_CANCELLED);
}

void JobSession::Close() {
  if (port_) port_->End();
  port_.reset();
  portLock_.Release();
  if (spool_ != INVALID_HANDLE_VALUE) CloseHandle(spool_);
  spool_ = INVALID_HANDLE_VALUE;
}

// --- despooling --------------------------------------------------------

namespace {

enum class SendResult { Done, Held, Deleted, Failed };

// Sends a claimed job's spool data from where the port left off.
SendResult SendSpooled(JobRecord &job, PortSession &port) {
  HANDLE in = CreateFileW(SpoolFilePath(job.id).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return job.spooled == job.spoolSent ? SendResult::Done : SendResult::Failed;
  LONG high = static_cast<LONG>(job.spoolSent >> 32);
  SetFilePointer(in, static_cast<LONG>(job.spoolSent & 0xFFFFFFFF), &high, FILE_BEGIN);
  std::vector<BYTE> buffer(kChunk);
  uint64_t seen = JobTable::Instance().ChangeCount();
  SendResult result = SendResult::Done;
  bool deleted = false;
  auto look = [&]() {
    uint64_t count = JobTable::Instance().ChangeCount();
    if (count == seen) return SendResult::Done;
    seen = count;
    JobRecord now;
    if (!JobTable::Instance().Get(job.id, &now) || (now.status & JOB_STATUS_DELETING)) {
      deleted = true;
      return SendResult::Deleted;
    }
    if ((now.status & JOB_STATUS_PAUSED) || PrinterPaused(job.printer)) return SendResult::Held;
    return SendResult::Done;
  };
  while (job.spoolSent < job.spooled) {
    if ((result = look()) != SendResult::Done) break;
    DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, job.spooled - job.spoolSent)), got = 0, written = 0;
    if (!ReadFile(in, buffer.data(), want, &got, nullptr) || got == 0) {
      result = SendResult::Failed;
      break;
    }
    BOOL ok = SendToPort(port, job.id, buffer.data(), got, &written, [&] { return look() == SendResult::Deleted || deleted; });
    job.spoolSent += written;
    if (!ok) {
      result = deleted ? SendResult::Deleted : SendResult::Failed;
      break;
    }
  }
  CloseHandle(in);
  return result;
}

}  // namespace

namespace {

// Sends the printer's waiting jobs while its port is free and they are not
// held.
void SendWaitingJobs(const std::u16string &printer) {
  PrinterRecord record;
  if (!ReadPrinterRecord(printer, &record) || !record.server.empty()) return;
  std::u16string port = FirstPort(record.port);
  for (;;) {
    if (record.status & PRINTER_STATUS_PAUSED) return;
    PortLock portLock;
    if (!portLock.TryTake(port)) return;  // its holder sends the rest when done
    JobRecord job;
    JobLock lock;
    if (!JobTable::Instance().ClaimNext(record.name, &job, &lock)) return;
    std::unique_ptr<PortSession> session = OpenPortSession({port, job.printer, job.id, job.document, job.outputFile});
    SendResult result = session ? SendSpooled(job, *session) : SendResult::Failed;
    if (session) session->End();
    if (result == SendResult::Done) {
      uint64_t spoolSent = job.spoolSent;
      JobPrinted(job.id, [&](JobRecord &r) { r.spoolSent = spoolSent; });
    } else if (result == SendResult::Deleted) {
      JobTable::Instance().Remove(job.id);
    } else {
      uint64_t spoolSent = job.spoolSent;
      JobTable::Instance().Modify(job.id, [&](JobRecord &r) {
        r.phase = JobPhase::Queued;
        r.status &= ~JOB_STATUS_PRINTING;
        if (result == SendResult::Failed) r.status |= JOB_STATUS_ERROR;
        r.spoolSent = spoolSent;
        if (r.spoolSent == r.spooled) r.pagesPrinted = r.totalPages;
        return true;
      });
      return;
    }
    lock.Release();
    if (!ReadPrinterRecord(printer, &record)) return;
  }
}

// A job that has not ended: it waits, spools or prints, or its writer died.
bool HasUnfinishedJobs(const std::u16string &printer) {
  std::vector<JobRecord> jobs = JobTable::Instance().ForPrinter(printer);
  return std::any_of(jobs.begin(), jobs.end(), [](const JobRecord &r) { return r.phase != JobPhase::Printed; });
}

DWORD DeletePrinterNow(const std::u16string &printer) {
  LONG status = DeleteTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer));
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  // Its jobs go with it, spool data and all.
  for (const JobRecord &job : JobTable::Instance().ForPrinter(printer)) DeleteJob(job.id);
  return ERROR_SUCCESS;
}

// A printer waiting to be deleted goes once its last job has ended.
void FinishPendingDeletion(const std::u16string &printer) {
  PrinterRecord record;
  if (!ReadPrinterRecord(printer, &record) || !record.server.empty() || !(record.status & PRINTER_STATUS_PENDING_DELETION))
    return;
  if (!HasUnfinishedJobs(record.name)) DeletePrinterNow(record.name);
}

}  // namespace

void Despool(const std::u16string &printer) {
  SendWaitingJobs(printer);
  FinishPendingDeletion(printer);
}

DWORD DeletePrinterWhenDone(const std::u16string &printer) {
  if (!HasUnfinishedJobs(printer)) return DeletePrinterNow(printer);
  PrinterRecord record;
  if (!ReadPrinterRecord(printer, &record)) return ERROR_PRINTER_DELETED;
  record.status |= PRINTER_STATUS_PENDING_DELETION;
  LONG status = WritePrinterRecord(record);
  if (status != ERROR_SUCCESS) return static_cast<DWORD>(status);
  // A job that ended meanwhile saw no mark.
  FinishPendingDeletion(printer);
  return ERROR_SUCCESS;
}

bool DeleteJob(DWORD id) {
  bool holderLeft = false, found = false;
  found = JobTable::Instance().Modify(id, [&](JobRecord &r) {
    bool held = (r.phase == JobPhase::Spooling || r.phase == JobPhase::Printing) && JobLockHeld(r.id);
    holderLeft = !held;
    if (!held) return false;
    r.status |= JOB_STATUS_DELETING;
    return true;
  });
  if (!found) return false;
  if (holderLeft) {
    JobRecord job;
    std::u16string printer = JobTable::Instance().Get(id, &job) ? job.printer : std::u16string();
    JobTable::Instance().Remove(id);
    if (!printer.empty()) Despool(printer);
  }
  return true;
}

void EndDocumentOnClose(PrinterHandle &handle) {
  std::shared_ptr<JobSession> job = std::move(handle.job);
  if (job && !handle.jobOutput) job->End();
}

}  // namespace quiv::spool

// --- the API ---------------------------------------------------------------

namespace {

// The open document of a handle, or null with ERROR_SPL_NO_STARTDOC (or
// the handle's error).
std::shared_ptr<JobSession> SessionOf(HANDLE hPrinter, std::shared_ptr<PrinterHandle> *handle = nullptr) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return nullptr;
  if (!h->job) return Fail(ERROR_SPL_NO_STARTDOC, nullptr);
  if (handle) *handle = h;
  return h->job;
}

template <class DocInfo>
DWORD StartDocCore(HANDLE hPrinter, DWORD level, const DocInfo *info) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return 0;
  if (h->job || h->jobOutput) return Fail(ERROR_INVALID_PRINTER_STATE, 0);
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL, 0);
  if (!info) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (!(h->access & (PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER))) return Fail(ERROR_ACCESS_DENIED, 0);
  PrinterRecord printer;
  if (!ReadPrinterRecord(h->printer, &printer) || (printer.status & PRINTER_STATUS_PENDING_DELETION))
    return Fail(ERROR_PRINTER_DELETED, 0);
  if (!printer.server.empty()) {
    // A connection's jobs belong to the server that shares the printer,
    // and no other machine is reachable from this one: the job is refused
    // rather than left waiting for a port it will never have.
    return Fail(ERROR_BAD_NETPATH, 0);
  }
  JobRecord job;
  job.printer = printer.name;
  job.document = Wide(info->pDocName);
  job.outputFile = Wide(info->pOutputFile);
  job.datatype = Wide(info->pDatatype);
  if (job.datatype.empty()) job.datatype = h->datatype;
  if (job.datatype.empty()) job.datatype = printer.datatype;
  if (job.datatype.empty()) job.datatype = u"RAW";
  if (!KnownDatatype(job.datatype)) return Fail(ERROR_INVALID_DATATYPE, 0);
  if (job.outputFile.empty() && PortNeedsOutputFile(FirstPort(printer.port))) {
    // FILE: asks the user for a file name; there is nobody to answer.
    return Fail(ERROR_CANCELLED, 0);
  }
  job.user = UserName();
  job.machine = MachineName();
  job.printProcessor = printer.printProcessor.empty() ? u"WinPrint" : printer.printProcessor;
  job.driver = printer.driver;
  job.parameters = printer.parameters;
  job.devMode = h->devMode.empty() ? printer.devMode : h->devMode;
  job.status = JOB_STATUS_SPOOLING;
  job.priority = printer.defaultPriority ? printer.defaultPriority : DEF_PRIORITY;
  job.startTime = printer.startTime;
  job.untilTime = printer.untilTime;
  job.submitted = FileTimeNow();
  auto session = std::make_shared<JobSession>();
  DWORD error = session->Begin(job);
  if (error == ERROR_SUCCESS) error = session->StartDriver(session);
  if (error != ERROR_SUCCESS) {
    if (session->Id()) session->Abort();
    return Fail(error, 0);
  }
  h->job = session;
  return session->Id();
}

}  // namespace

DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded<DWORD>(
      0, [&]() -> DWORD { return StartDocCore(hPrinter, Level, reinterpret_cast<const DOC_INFO_1W *>(pDocInfo)); });
}

DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded<DWORD>(
      0, [&]() -> DWORD { return StartDocCore(hPrinter, Level, reinterpret_cast<const DOC_INFO_1A *>(pDocInfo)); });
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    std::shared_ptr<PrinterHandle> h;
    auto job = SessionOf(hPrinter, &h);
    if (!job) return FALSE;
    return h->jobOutput ? TRUE : job->StartPage();
  });
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return Guarded(FALSE, [&] { return EngineWritePrinter(hPrinter, pBuf, cbBuf, pcWritten); });
}

BOOL WINAPI ReadPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
  return Guarded(FALSE, [&] {
    if (pNoBytesRead) *pNoBytesRead = 0;
    auto job = SessionOf(hPrinter);
    if (!job) return FALSE;
    if (!pNoBytesRead || (!pBuf && cbBuf)) return Fail(ERROR_INVALID_PARAMETER);
    return job->Read(static_cast<BYTE *>(pBuf), cbBuf, pNoBytesRead);
  });
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    std::shared_ptr<PrinterHandle> h;
    auto job = SessionOf(hPrinter, &h);
    if (!job) return FALSE;
    return h->jobOutput ? TRUE : job->EndPage();
  });
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    std::shared_ptr<PrinterHandle> h;
    auto job = SessionOf(hPrinter, &h);
    if (!job) return FALSE;
    if (h->jobOutput) return TRUE;
    h->job.reset();
    return job->End();
  });
}

BOOL WINAPI AbortPrinter(HANDLE hPrinter) {
  return Guarded(FALSE, [&] {
    std::shared_ptr<PrinterHandle> h;
    auto job = SessionOf(hPrinter, &h);
    if (!job) return FALSE;
    if (h->jobOutput) return TRUE;
    h->job.reset();
    return job->Abort();
  });
}

BOOL quiv::spool::EngineWritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written) {
  std::shared_ptr<PrinterHandle> h;
  auto job = SessionOf(printer, &h);
  if (written) *written = 0;
  if (!job) return FALSE;
  if (!written || (!data && size)) return Fail(ERROR_INVALID_PARAMETER);
  if (h->jobOutput) return job->WriteOutput(static_cast<const BYTE *>(data), size, written);
  return job->Write(data, size, written);
}
