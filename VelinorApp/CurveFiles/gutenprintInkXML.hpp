#pragma once
// One ink channel of a linearized curve as a Gutenprint ink-curve file.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

class gutenprintInkXML {
 public:
  std::string channelName;
  std::vector<double> quadArray;
  std::string lut;
  std::string channelFileName;
  std::string paperName;
  int i = 0;

  // The file's text. The channel name is escaped (it comes from the curve
  // file unchecked) and a "-->" in the paper name is broken so it cannot end
  // the comment; the sequence count is the number of values.
  std::string xmlText() const;

  // Writes the .quad text as <folder>/<folder name>_ref.quad, then shows the
  // folder, also when the write failed.
  static void saveReferenceQuad(const std::string& quadText, const std::filesystem::path& folder,
                                const CurveFilesServices& services);
};

}  // namespace app
