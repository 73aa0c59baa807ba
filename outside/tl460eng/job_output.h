// The printer-ready data the engine makes of a job: a PJL-framed job whose
// header carries the ticket, with one text block per page and a footer
// with the page count (README.md describes it).
#pragma once

#include <string>
#include <vector>

#include "job_reader.h"

namespace tl460eng {

std::string JobHeader(const std::vector<Entry> &ticket);
std::string PageBlock(const PageSummary &page);
std::string JobFooter(const std::vector<Entry> &ticket, DWORD pages);

}  // namespace tl460eng
