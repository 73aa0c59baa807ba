// Job queries and control: GetJob, SetJob, EnumJobs, over the machine's
// job table, from any process of the machine.
#include <cstring>
#include <type_traits>

#include "quiv/kernel/errors.h"
#include "quiv/spool/job_table.h"
#include "quiv/spool/jobs.h"
#include "quiv/kernel/unicode.h"
#include "quiv/spool/spool_store.h"

using namespace quiv;
using namespace quiv::spool;

namespace {

// Answers queries about print jobs and carries out changes to them, working on copies of records
// from the shared job table. Queries check the handle and level, fetch one job or a slice of a
// printer's queue, and pack it through the same code, with the A or W record types picked at
// compile time. Changes first turn the caller's record into width-neutral fields, then check
// rights, edit the table entry in place and run the control command last. A job is reachable just
// through a handle to its own printer. Resuming or restarting also starts despooling, after the
// table has been updated.
template <bool W>
struct JobTypes {
  using Info1 = std::conditional_t<W, JOB_INFO_1W, JOB_INFO_1A>;
  using Info2 = std::conditional_t<W, JOB_INFO_2W, JOB_INFO_2A>;
};

// Doubles as the level check: 0 means the level is not supported, and GetJobCore and EnumJobsCore
// refuse it on that ground.
template <bool W>
size_t JobInfoSize(DWORD level) {
  if (level == 1) return sizeof(typename JobTypes<W>::Info1);
  if (level == 2) return sizeof(typename JobTypes<W>::Info2);
  return 0;
}

// Splits the 64-bit time into the two halves FILETIME wants: 0x0000000200000005 gives low 5 and
// high 2. The result is in the same time zone as the input, and stays all zero if the conversion
// fails.
SYSTEMTIME SubmittedTime(uint64_t filetime) {
  FILETIME ft = {static_cast<DWORD>(filetime & 0xFFFFFFFF), static_cast<DWORD>(filetime >> 32)};
  SYSTEMTIME st = {};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

// Milliseconds since the job began printing, up to the moment it printed;
// 0 before it begins.
DWORD PrintingTime(const JobRecord &r) {
  if (!r.printStart) return 0;
  uint64_t end = r.printEnd ? r.printEnd : FileTimeNow();
  // File times count 100 ns steps, so 25,000,000 of them are 2,500 ms. An end not after the start,
  // as when the clock was set back, gives 0 instead of a huge unsigned number, and the cap keeps
  // very long times from wrapping.
  return end > r.printStart ? static_cast<DWORD>(std::min<uint64_t>((end - r.printStart) / 10000, 0xFFFFFFFFu)) : 0;
}

// Writes one job as record number slot of the fixed part, with its strings placed through the
// packer. The shared members are filled by a generic lambda because the level 1 and level 2
// records are unrelated types.
template <bool W>
void FillJob(Packer &p, size_t slot, DWORD level, const JobRecord &r) {
  using T = JobTypes<W>;
  auto text = [&](const std::u16string &s) { return p.PutOptional(TextFor<W>(s)); };
  // The members both levels have.
  auto common = [&](auto &info) {
    info.JobId = r.id;
    info.pPrinterName = text(r.printer);
    info.pMachineName = text(r.machine);
    info.pUserName = text(r.user);
    info.pDocument = text(r.document);
    info.pDatatype = text(r.datatype);
    info.pStatus = text(r.statusText);
    info.Status = r.status;
    info.Priority = r.priority;
    info.Position = r.position;
    info.TotalPages = r.totalPages;
    info.PagesPrinted = r.pagesPrinted;
    info.Submitted = SubmittedTime(r.submitted);
  };
  if (level == 1) {
    PackRecord<typename T::Info1>(p, slot, common);
    return;
  }
  PackRecord<typename T::Info2>(p, slot, [&](typename T::Info2 &info) {
    common(info);
    // A job without a notify name of its own reports its user instead.
    info.pNotifyName = text(r.notifyName.empty() ? r.user : r.notifyName);
    info.pPrintProcessor = text(r.printProcessor);
    info.pParameters = text(r.parameters);
    info.pDriverName = text(r.driver);
    info.pDevMode = PutDevMode<W>(p, r.devMode);
    info.StartTime = r.startTime;
    info.UntilTime = r.untilTime;
    // The table keeps 64-bit sizes while the record has 32 bits, so a 5 GB job shows 0xFFFFFFFF,
    // not the remainder left after wrapping.
    info.Size = static_cast<DWORD>(std::min<uint64_t>(r.size, 0xFFFFFFFFu));
    info.Time = PrintingTime(r);
  });
}

// The fixed part is an array with one record per job, so an empty list needs no fixed space. A
// single job goes through here as a list of one.
template <bool W>
BOOL PackJobs(const std::vector<JobRecord> &jobs, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  return PackRecords(buffer, cbBuf, pcbNeeded, jobs.size() * JobInfoSize<W>(level), [&](Packer &p) {
    for (size_t i = 0; i < jobs.size(); ++i) FillJob<W>(p, i, level, jobs[i]);
  });
}

// The job of a printer handle's printer; false with ERROR_INVALID_PARAMETER
// when the printer has no such job.
bool FindJob(const PrinterHandle &h, DWORD id, JobRecord *job) {
  // Job ids are looked up across the whole table, so the printer has to be compared as well;
  // otherwise a handle to one printer could reach the jobs of another.
  if (!JobTable::Instance().Get(id, job) || !EqualsNoCase(job->printer, h.printer)) return Fail(ERROR_INVALID_PARAMETER, false);
  return true;
}

template <bool W>
BOOL GetJobCore(HANDLE hPrinter, DWORD id, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (!JobInfoSize<W>(level)) return Fail(ERROR_INVALID_LEVEL);
  JobRecord job;
  if (!FindJob(*h, id, &job)) return FALSE;
  return PackJobs<W>({job}, level, buffer, cbBuf, pcbNeeded);
}

template <bool W>
BOOL EnumJobsCore(HANDLE hPrinter, DWORD first, DWORD count, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (!JobInfoSize<W>(level)) return Fail(ERROR_INVALID_LEVEL);
  // This is a copy of the queue, so later changes to the table don't affect the slice being
  // packed.
  std::vector<JobRecord> jobs = JobTable::Instance().ForPrinter(h->printer);
  // Jobs first .. first + count - 1 of the queue, as many as there are.
  size_t begin = std::min<size_t>(first, jobs.size());
  // The count is limited to what is left after begin, which avoids overflow in first + count. With
  // 5 jobs, first = 2 and count = 0xFFFFFFFF, the range is 2 to 5; with first = 9 it is empty, and
  // the call succeeds with 0 jobs.
  size_t end = begin + std::min<size_t>(count, jobs.size() - begin);
  jobs =
      std::vector<JobRecord>(jobs.begin() + static_cast<std::ptrdiff_t>(begin), jobs.begin() + static_cast<std::ptrdiff_t>(end));
  // When packing fails, for instance on a short buffer, the returned count keeps the 0 set
  // earlier.
  if (!PackJobs<W>(jobs, level, buffer, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = static_cast<DWORD>(jobs.size());
  return TRUE;
}

std::u16string CurrentUser() {
  WCHAR name[256];
  DWORD size = 256;
  return GetUserNameW(name, &size) ? std::u16string(name) : std::u16string();
}

// What SetJob's level 1 and 2 records may change.
struct JobFields {
  std::u16string document, datatype, status, notify, parameters;
  // These tell a null pointer, which leaves the job's text alone, from an empty string, which is a
  // new value.
  bool hasDocument = false, hasDatatype = false, hasStatus = false, hasNotify = false, hasParameters = false;
  DWORD priority = 0, position = 0;
};

// Copies the changeable members out of a record of any level and width, so that SetJobCore needs
// no template.
template <class Info>
JobFields FieldsOf(const Info &info, bool level2) {
  JobFields f;
  auto take = [](auto *text, std::u16string *out, bool *has) {
    *has = text != nullptr;
    if (text) *out = Wide(text);
  };
  take(info.pDocument, &f.document, &f.hasDocument);
  take(info.pDatatype, &f.datatype, &f.hasDatatype);
  take(info.pStatus, &f.status, &f.hasStatus);
  // Level 1 records lack these members, so the code must not even be compiled for them.
  if constexpr (std::is_same_v<Info, JOB_INFO_2W> || std::is_same_v<Info, JOB_INFO_2A>) {
    if (level2) {
      take(info.pNotifyName, &f.notify, &f.hasNotify);
      take(info.pParameters, &f.parameters, &f.hasParameters);
    }
  }
  f.priority = info.Priority;
  f.position = info.Position;
  return f;
}

// Applies the fields first and the command second, so one call can change a job and resume it.
// Level 0 carries no fields and runs just the command.
BOOL SetJobCore(HANDLE hPrinter, DWORD id, DWORD level, const JobFields *fields, DWORD command) {
  auto h = PrinterFromHandle(hPrinter);
  if (!h) return FALSE;
  if (level > 2) return Fail(ERROR_INVALID_LEVEL);
  if (level && !fields) return Fail(ERROR_INVALID_PARAMETER);
  // Checked this early so that an unknown command fails before any field is changed.
  if (command > JOB_CONTROL_DELETE) return Fail(ERROR_INVALID_PARAMETER);
  JobRecord job;
  if (!FindJob(*h, id, &job)) return FALSE;
  // A user controls their own jobs; the others need the right to
  // administer the printer.
  bool admin = (h->access & PRINTER_ACCESS_ADMINISTER) != 0;
  // Owning the job is not enough by itself: the handle must also have been opened with the right
  // to use the printer.
  if (!admin && !((h->access & PRINTER_ACCESS_USE) && EqualsNoCase(job.user, CurrentUser()))) return Fail(ERROR_ACCESS_DENIED);
  if (level) {
    // NO_PRIORITY means keep the current priority. A value above the maximum fails the call before
    // the table is touched.
    if (fields->priority != NO_PRIORITY && fields->priority > MAX_PRIORITY) return Fail(ERROR_INVALID_PARAMETER);
    JobTable::Instance().Modify(id, [&](JobRecord &r) {
      if (fields->hasDocument) r.document = fields->document;
      // An empty data type is ignored, whereas an empty document name or status text is stored and
      // clears the old one.
      if (fields->hasDatatype && !fields->datatype.empty()) r.datatype = fields->datatype;
      if (fields->hasStatus) r.statusText = fields->status;
      if (fields->hasNotify) r.notifyName = fields->notify;
      if (fields->hasParameters) r.parameters = fields->parameters;
      if (fields->priority != NO_PRIORITY) r.priority = fields->priority;
      return true;
    });
    if (fields->position != JOB_POSITION_UNSPECIFIED) JobTable::Instance().MoveTo(id, fields->position);
  }
  switch (command) {
    case 0:
      break;
    case JOB_CONTROL_PAUSE:
      JobTable::Instance().Modify(id, [](JobRecord &r) {
        r.status |= JOB_STATUS_PAUSED;
        return true;
      });
      break;
    case JOB_CONTROL_RESUME:
      JobTable::Instance().Modify(id, [](JobRecord &r) {
        r.status &= ~JOB_STATUS_PAUSED;
        // A job whose port failed is tried again.
        if (r.phase == JobPhase::Queued) r.status &= ~JOB_STATUS_ERROR;
        return true;
      });
      // Comes after the flag is cleared, so the despooler no longer finds the job paused.
      Despool(job.printer);
      break;
    case JOB_CONTROL_RESTART: {
      bool refused = false;
      JobTable::Instance().Modify(id, [&](JobRecord &r) {
        // Only a job whose data is all there prints again from its start;
        // one whose writer died stays as it is.
        bool complete = r.sent == 0 && r.spooled == r.size;
        // Finished or waiting jobs can start over if their data is complete. With size 1000,
        // spooled 1000 and sent 0 the job is queued again; with spooled 600 it is refused. An
        // abandoned job must also have some data, or it is refused further down.
        if (r.phase == JobPhase::Queued || r.phase == JobPhase::Printed ||
            (r.phase == JobPhase::Abandoned && complete && r.size > 0)) {
          if (!complete) {
            refused = true;
            return false;
          }
          r.phase = JobPhase::Queued;
          r.spoolSent = 0;
          r.pagesPrinted = 0;
          // A zero start makes PrintingTime report 0 until the job prints again.
          r.printStart = r.printEnd = 0;
          r.status = (r.status & ~(JOB_STATUS_ERROR | JOB_STATUS_PRINTED)) | JOB_STATUS_RESTART;
          return true;
        }
        if (r.phase == JobPhase::Abandoned) {
          refused = true;
          return false;
        }
        // In the remaining phases the job is still under way, so it is just marked and its
        // progress is left as it is.
        r.status |= JOB_STATUS_RESTART;
        return true;
      });
      // The callback can't return an error itself, so the refusal is carried out through the flag.
      if (refused) return Fail(ERROR_INVALID_PRINTER_STATE);
      Despool(job.printer);
      break;
    }
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      // Cancel and delete do the same. Failure here means that the job could not be deleted
      // although it was found above.
      if (!DeleteJob(id)) return Fail(ERROR_INVALID_PARAMETER);
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] { return GetJobCore<true>(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded); });
}

BOOL WINAPI GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded(FALSE, [&] { return GetJobCore<false>(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded); });
}

BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded,
                      LPDWORD pcReturned) {
  return Guarded(FALSE,
                 [&] { return EnumJobsCore<true>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned); });
}

BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded,
                      LPDWORD pcReturned) {
  return Guarded(FALSE,
                 [&] { return EnumJobsCore<false>(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned); });
}

BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  return Guarded(FALSE, [&] {
    JobFields f;
    // Other levels leave the fields at their defaults: level 0 doesn't use them, and the core
    // rejects anything above 2.
    if (pJob && Level == 1) f = FieldsOf(*reinterpret_cast<const JOB_INFO_1W *>(pJob), false);
    if (pJob && Level == 2) f = FieldsOf(*reinterpret_cast<const JOB_INFO_2W *>(pJob), true);
    return SetJobCore(hPrinter, JobId, Level, pJob ? &f : nullptr, Command);
  });
}

// Differs from the W call just in the record types read; FieldsOf converts the texts to UTF-16, so
// the core sees no difference.
BOOL WINAPI SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  return Guarded(FALSE, [&] {
    JobFields f;
    if (pJob && Level == 1) f = FieldsOf(*reinterpret_cast<const JOB_INFO_1A *>(pJob), false);
    if (pJob && Level == 2) f = FieldsOf(*reinterpret_cast<const JOB_INFO_2A *>(pJob), true);
    return SetJobCore(hPrinter, JobId, Level, pJob ? &f : nullptr, Command);
  });
}
