/*
 * Builds the XML text of one ink channel's curve in memory, and separately saves a reference .quad
 * to disk. A platform::FileError from that save ends in a warning alert, so the caller gets no
 * sign of it.
 */
#include "VelinorApp/CurveFiles/gutenprintInkXML.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"

#include <cmath>

namespace app {

namespace {

std::string escaped(const std::string& text) {
  // Built character by character so that an inserted "&" is never escaped again. Quotes pass
  // unchanged, which suits element text but not attribute values.
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// "--" stays; only the sequence that would close the comment is broken.
std::string commentSafe(std::string text) {
  // "a-->b" becomes "a-- >b"; the search resumes after the four characters now there.
  for (std::size_t at = text.find("-->"); at != std::string::npos; at = text.find("-->", at + 4)) text.insert(at + 2, " ");
  return text;
}

}  // namespace

std::string gutenprintInkXML::xmlText() const {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- ";
  text += commentSafe(paperName);
  text += " -->\n<channelname>\n";
  text += escaped(channelName);
  text += "\n</channelname>\n<gutenprint>\n<curve wrap=\"nowrap\" type=\"spline\" gamma=\"0\">\n<sequence count=\"" +
          std::to_string(quadArray.size()) + "\" lower-bound=\"0\" upper-bound=\"65535\">\n";
  // Each value is rounded to a whole number but not clipped, so callers must keep to the declared
  // bounds of 0 to 65535.
  for (double v : quadArray) {
    // A value that is not a number is written as 0, never "nan".
    text += platform::formatC("%0.f", std::isfinite(v) ? v : 0.0);
    text += '\n';
  }
  text += "</sequence>\n</curve>\n</gutenprint>";
  return text;
}

void gutenprintInkXML::saveReferenceQuad(const std::string& quadText, const std::filesystem::path& folder,
                                         const CurveFilesServices& services) {
  // The folder path must not end in a separator, or filename() is empty and the file is called
  // just "_ref.quad".
  const std::filesystem::path file = folder / (folder.filename().string() + "_ref.quad");
  try {
    platform::writeFileAtomically(file, quadText);
  } catch (const platform::FileError& error) {
    platform::AlertRequest request;
    request.messageText = "can't save xml referecne quad file";
    request.informativeText = error.what();
    request.style = platform::AlertStyle::warning;
    request.buttons = {"OK"};
    services.alertPresenter().runModal(request);
  }
  services.desktopServices().revealFile(folder);
}

}  // namespace app
