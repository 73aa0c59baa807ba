// Status codes of a Glue run and the closing block of its log.
#include "glue.h"

namespace {

// One row of the table below. Both pointers refer to string literals, which live as long as the
// program, so a row owns nothing and nobody frees them.
struct GlueStatusEntry {
  DWORD status;
  // Texts bring their own layout: two spaces before each line of text and a "\n" where a line
  // breaks. GlueStatusText adds neither indent nor wrapping, so a new text has to carry both
  // itself.
  const char *pszDescription;
  const char *pszDiagnosis;
};

// Searched from the top by GlueStatusText, so the order of rows does not matter while each code
// appears once; a second row for the same code would never be reached. A code without a row is
// reported with "Unknown" for both texts, so a new status code needs a row here to be explained.
// Neighbouring literals are joined into one string: a missing comma between description and
// diagnosis would merge the two and leave pszDiagnosis null.
const GlueStatusEntry g_atGlueStatus[] = {
    {QLXGLUE_STATUS_SUCCESS, "  Glue was successful.", "  N/A"},
    {QLXGLUE_STATUS_CMDLINE_EMPTY, "  The command line passed to Glue is empty.",
     "  See the Glue specification for valid command line parameters."},
    {QLXGLUE_STATUS_CMDLINE_INVALID, "  The command line passed to Glue is invalid.",
     "  See the Glue specification for valid command line parameters."},
    {QLXGLUE_STATUS_REG_READ_FAILED, "  Glue was unable to read a required registry entry.",
     "  The registry entry is probably not present.  If the value is\n  present, and Glue is running on Windows NT/2000, then "
     "the\n  current user may not have permission to read the key."},
    {QLXGLUE_STATUS_REG_WRITE_FAILED, "  Glue was unable to set a required registry entry.",
     "  If Glue is running on Windows NT/2000, ensure that the\n  current user has administrator privileges."},
    {QLXGLUE_STATUS_NO_LOCATION, "  Glue was unable to determine its location.", "  N/A"},
    {QLXGLUE_STATUS_INSTALL_FAILED, "  Glue was unable to install the driver or add the printer.",
     "  If this error occurred prior to the copying of files, ensure\n  that the all files referenced by the driver INF exist.  "
     "Also\n  ensure that all files referenced in CopyFiles sections are\n  listed in the SourceDisksFiles section.\n\n  If this "
     "error occurred after the files were copied, then\n  Glue failed to add the printer to the printers folder.  Make\n  sure "
     "the specified port exists."},
    {QLXGLUE_STATUS_UNINSTALL_FAILED, "  Glue was unable to completely uninstall the driver.",
     "  This may have happened if Glue was called to uninstall a\n  driver that was previously uninstalled.  Certain files or\n  "
     "registry entries may have also been deleted prior to\n  launching Glue.  The printer or printers may have also been\n  "
     "manually removed from the printers folder prior to launching\n  Glue."},
    {QLXGLUE_STATUS_KOLT_NOT_FOUND, "  A KOLT plug-in was specified, but not found.",
     "  Ensure that the specified full pathname to the KOLT plug-in\n  is accurate."},
    {QLXGLUE_STATUS_ZEFRA_NOT_FOUND, "  A ZEFRA plug-in was specified, but not found.",
     "  Ensure that the specified full pathname to the ZEFRA plug-in\n  is accurate."},
    {QLXGLUE_STATUS_VIRD_NOT_FOUND, "  A VIRD plug-in was specified, but not found.",
     "  Ensure that the specified full pathname to the VIRD plug-in\n  is accurate."},
    {QLXGLUE_STATUS_VIRU_NOT_FOUND, "  A VIRU plug-in was specified, but not found.",
     "  Ensure that the specified full pathname to the VIRU plug-in\n  is accurate."},
    {QLXGLUE_STATUS_KOLT_LAUNCH_FAILED, "  Glue failed to launch the KOLT plug-in.",
     "  The KOLT plug-in executable exists, but Glue could not launch\n  it.  Ensure that the KOLT plug-in file has not been "
     "corrupted."},
    {QLXGLUE_STATUS_ZEFRA_LAUNCH_FAILED, "  Glue failed to launch the ZEFRA plug-in.",
     "  The ZEFRA plug-in executable exists, but Glue could not\n  launch it.  Ensure that the ZEFRA plug-in file has not been\n "
     " corrupted."},
    {QLXGLUE_STATUS_VIRD_LAUNCH_FAILED, "  Glue failed to launch the VIRD plug-in.",
     "  The VIRD plug-in executable exists, but Glue could not launch\n  it.  Ensure that the VIRD plug-in file has not been "
     "corrupted."},
    {QLXGLUE_STATUS_VIRU_LAUNCH_FAILED, "  Glue failed to launch the VIRU plug-in.",
     "  The VIRU plug-in executable exists, but Glue could not launch\n  it.  Ensure that the VIRU plug-in file has not been "
     "corrupted."},
    {QLXGLUE_STATUS_NO_LANGUAGE_PATH, "  The path to the language directories could not be found.",
     "  Ensure that the language subdirectories exist under the\n  (or default) language path."},
    {QLXGLUE_STATUS_NO_DRIVERS_PATH, "  The path to the drivers directory could not be found.",
     "  Ensure that the appropriate language directory exists.\n  If a language directory was not specified, make sure the\n  OS "
     "language detected by Glue is valid."},
    {QLXGLUE_STATUS_NO_OS_PATH, "  The path to the OS directories could not be found.",
     "  Ensure that the specified (or default) OS path exists."},
    {QLXGLUE_STATUS_NO_OS_DIR, "  The specified OS directory could not be found.", "  Ensure that the directory exists."},
    {QLXGLUE_STATUS_NO_INF_PATH, "  The path to the driver INF could not be found.",
     "  Ensure that the specified (or default) INF path exists."},
    {QLXGLUE_STATUS_NO_INF, "  A driver INF file could not be found.",
     "  Ensure that the specified INF exists or an appropriate\n  driver INF in the INF path exists.  If an INF exists, then\n  "
     "ensure that all Glue support DLLs exist."},
};

}  // namespace

// Looks the code up, then builds the whole block as one string: a line of stars, the code, the two
// texts under their headings and a closing line of stars. It begins and ends with a line break, so
// the block stands apart from whatever the log holds around it. Nothing is written here; the
// caller gets the text.
std::string GlueStatusText(DWORD status) {
  // These stay in place when the loop finds no row, so an unlisted code is still reported by its
  // number.
  const char *pszDescription = "Unknown";
  const char *pszDiagnosis = "Unknown";
  for (const GlueStatusEntry &tEntry : g_atGlueStatus)
    if (tEntry.status == status) {
      pszDescription = tEntry.pszDescription;
      pszDiagnosis = tEntry.pszDiagnosis;
      break;
    }
  const std::string sStars(72, '*');
  // The precision in 0x%.8x pads with zeros to eight digits, so a status of 0x1F would print as
  // 0x0000001f. The cast matches the argument to what %x expects, as DWORD is an unsigned long.
  // The first "\n" is added to a std::string, which makes the later + signs string joins and not
  // pointer arithmetic.
  return "\n" + sStars + "\n" + CGlueLog::FormatText("Status Code: 0x%.8x", static_cast<unsigned>(status)) +
         "\n\nDescription:\n" + pszDescription + "\n\nDiagnosis:\n" + pszDiagnosis + "\n" + sStars + "\n";
}
