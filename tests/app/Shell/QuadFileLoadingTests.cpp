#include "VelinorApp/CurveFiles/QuadDataFile.hpp"

#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
namespace fs = std::filesystem;

// A .quad handed to the tool windows: CR LF lines with a final LF, in the two
// single-byte encodings QuadToneRIP files come in, converted by iconv.
TEST(QuadFileLoading, CrLfFilesInWindowsAndMacEncodings) {
  const fs::path folder = testsupport::temporaryHome();
  const fs::path utf8 = folder / "notes.quad";
  std::ofstream(utf8, std::ios::binary) << "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\r\n# Caf\xc3\xa9 Ros\xc3\xa9 paper\r\n0\r\n";
  for (const char* encoding : {"CP1252", "MACINTOSH"}) {
    const fs::path converted = folder / (std::string(encoding) + ".quad");
    platform::ProcessRequest request{"/usr/bin/iconv", {"-f", "UTF-8", "-t", encoding, utf8.string(), "-o", converted.string()},
                                     {}, true, std::chrono::seconds(20)};
    ASSERT_EQ(platform::runProcess(request).exitStatus, 0) << encoding;
    const auto file = QuadDataFile::load(converted);
    ASSERT_TRUE(file) << encoding;
    EXPECT_EQ(file->fileName, converted.filename().string());
    EXPECT_EQ(file->rawQuadData, (std::vector<std::string>{"## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK",
                                                           "# Caf\xc3\xa9 Ros\xc3\xa9 paper", "0", ""}))
        << encoding;
  }
}
