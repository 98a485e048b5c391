/*
 * Lays a crash report out as plain text in a single pass: labelled header lines first, then titled
 * sections parted by blank lines, with the crash itself last. Embedded texts are copied in
 * unshortened and unescaped.
 */
#include "VelinorApp/Diagnostics/CrashReportBundle.hpp"

#include "platform/core/Dates.hpp"

namespace app {

std::string CrashReportBundle::renderedText() const {
  std::string text = "==== VelinorMaster Crash Report ====\n";
  text += "Source:      " + source + "\n";
  text += "App Version: " + appVersion + " (" + appBuild + ")\n";
  text += "OS Version:  " + osVersion + "\n";
  if (crashTime) text += "Crash Time:  " + crashTimeText(*crashTime) + "\n";
  // Ends the header whether or not a crash time was printed.
  text += "\n";
  if (sessionState) text += "---- Session State at Crash (key window and last action) ----\n" + *sessionState + "\n\n";
  text += "---- Diagnostic Context (input data) ----\n" + diagnosticContext + "\n\n";
  text += "---- Recent Breadcrumbs ----\n" + breadcrumbs + "\n\n";
  text += "---- Crash ----\n" + crashText + "\n";
  return text;
}

std::string CrashReportBundle::crashTimeText(std::chrono::system_clock::time_point date) {
  return platform::formatDate(date, "yyyy-MM-dd HH:mm:ss ZZZZZ");
}

}  // namespace app
