/*
 * Feeds platform::writeRasterPDF a computed sample pattern and reads the result back from outside,
 * with pdfimages, with pdfinfo and by inflating the image stream, then compares it with the same
 * pattern computed again. Further tests make the writer fail through its row callback, its layout
 * or its destination, and check the result and the exact message. The last test sends a written
 * PDF through CupsTools to a raw queue and compares the bytes that arrive.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/Files.hpp"
#include "platform/image/ColorProfiles.hpp"
#include "platform/print/CupsTools.hpp"
#include "platform/print/PrintError.hpp"
#include "platform/print/RasterPDF.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns its standard output. Standard error is included only where the
// command itself redirects it, and the exit status is dropped, so a command that fails to start
// shows up as empty or unexpected text in the caller's check.
std::string output(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, p)) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

// A gray 16-bit image of width × height pixels filling a page of points.
platform::RasterPDFLayout pageLayout(double pageWidth, double pageHeight, int width, int height) {
  // Components and bits per component keep their defaults. Tests that use the layout unchanged
  // rely on these being one component of 16 bits.
  platform::RasterPDFLayout layout;
  layout.page = {pageWidth, pageHeight};
  layout.imageRect = {0, 0, pageWidth, pageHeight};
  layout.width = width;
  layout.height = height;
  return layout;
}

// Sample (x, y, c) of the test pattern: every value different, high bytes too.
std::uint16_t pattern(int x, int y, int c) { return static_cast<std::uint16_t>(257 * (x * 7 + y * 31 + c * 3) + x); }

platform::RasterPDFRows patternRows(const platform::RasterPDFLayout& layout) {
  // The layout is captured by value, so the callback stays usable after the caller's layout is
  // gone. It appends rows first to first + count - 1 and does not clear samples itself.
  return [layout](int first, int count, std::vector<std::uint8_t>& samples) {
    for (int y = first; y < first + count; ++y)
      for (int x = 0; x < layout.width; ++x)
        for (int c = 0; c < layout.components; ++c) {
          const std::uint16_t v = pattern(x, y, c);
          // PDF stores 16-bit samples with the high byte first. For example pattern(1, 0, 0) is
          // 257 * 7 + 1 = 1800, or 0x0708, pushed as 7 and then 8; at 8 bits only the 7 is kept.
          if (layout.bitsPerComponent == 16) {
            samples.push_back(static_cast<std::uint8_t>(v >> 8));
            samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
          } else {
            samples.push_back(static_cast<std::uint8_t>(v >> 8));
          }
        }
    return true;
  };
}

// The first image stream of the file, inflated.
std::vector<std::uint8_t> imageSamples(const std::vector<std::uint8_t>& file) {
  const std::string text(file.begin(), file.end());
  // The search for the stream starts at the image's dictionary, so an earlier stream, such as a
  // colour profile, is not taken for the image.
  const std::size_t image = text.find("/Subtype /Image");
  const std::size_t start = text.find("stream\n", image);
  if (image == std::string::npos || start == std::string::npos) return {};
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  // The 7 skips the characters of "stream\n". The stream's length is not looked up: zlib gets the
  // rest of the file and stops by itself where the compressed data ends.
  z.next_in = const_cast<Bytef*>(file.data() + start + 7);
  z.avail_in = static_cast<uInt>(file.size() - start - 7);
  std::vector<std::uint8_t> out(1 << 20);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  // Z_FINISH returns Z_STREAM_END only if the whole stream fitted into the 1 MiB buffer. Damaged,
  // cut off or larger data therefore gives an empty vector, which fails the caller's size check.
  out.resize(status == Z_STREAM_END ? z.total_out : 0);
  inflateEnd(&z);
  return out;
}

}  // namespace

// What an outside reader finds in the file: the image's size, colour, depth
// and every sample as written, across several bands.
TEST(RasterPDF, OutsideToolsReadTheSamplesAsWritten) {
  // The color text is what pdfimages prints in its colour column, so an embedded profile must be
  // reported as "icc" and not "rgb".
  const struct {
    int components;
    int bits;
    bool icc;
    const char* color;
  } cases[] = {{1, 16, false, "gray"}, {3, 16, true, "icc"}, {3, 8, false, "rgb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    // 21 rows do not divide evenly by the band height of 8 passed below, so the bands hold 8, 8
    // and 5 rows and the short last one is covered too.
    auto layout = pageLayout(144, 72, 40, 21);
    layout.components = c.components;
    layout.bitsPerComponent = c.bits;
    if (c.icc) layout.iccProfile = platform::sRGBProfileData();
    const fs::path pdf = testsupport::temporaryHome() / "raster.pdf";
    ASSERT_TRUE(platform::writeRasterPDF(pdf, layout, patternRows(layout), 8));

    const std::string list = output("pdfimages -list '" + pdf.string() + "' 2>&1");
    // Takes the last line of the listing. Searching from size - 2 steps over the final newline and
    // finds the one before the last row. With empty output nothing is found, row is empty, and the
    // sscanf check fails and prints the listing.
    const std::string row = list.substr(list.rfind('\n', list.size() - 2) + 1);
    char color[16] = {};
    int page = 0, number = 0, width = 0, height = 0, components = 0, bits = 0;
    // The literal word "image" must match the type column, and %15s leaves room for the terminator
    // in the 16-byte buffer.
    ASSERT_EQ(std::sscanf(row.c_str(), "%d %d image %d %d %15s %d %d", &page, &number, &width, &height, color,
                          &components, &bits),
              7)
        << list;
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 21);
    EXPECT_EQ(std::string(color), c.color);
    EXPECT_EQ(components, c.components);
    EXPECT_EQ(bits, c.bits);
    EXPECT_NE(output("pdfinfo '" + pdf.string() + "'").find("144 x 72 pts"), std::string::npos);

    // The samples: the image stream inflated (pdfimages writes 16-bit
    // images out at 8 bits).
    const auto samples = imageSamples(platform::readFile(pdf));
    // Must stop the test on a mismatch, because the loop below indexes samples without a bounds
    // check. The 16-bit RGB case gives 40 * 21 * 3 * 2 = 5040 bytes.
    ASSERT_EQ(samples.size(), std::size_t(40 * 21 * c.components * c.bits / 8));
    std::size_t at = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 40; ++x)
        for (int k = 0; k < c.components; ++k) {
          const std::uint32_t got = c.bits == 16 ? (samples[at] << 8 | samples[at + 1]) : samples[at];
          at += static_cast<std::size_t>(c.bits / 8);
          ASSERT_EQ(got, c.bits == 16 ? pattern(x, y, k) : pattern(x, y, k) >> 8u) << x << "," << y << "," << k;
        }
  }
}

TEST(RasterPDF, AMissingBandOrABadLayoutGivesNoFile) {
  const auto layout = pageLayout(72, 72, 10, 30);
  const fs::path pdf = testsupport::temporaryHome() / "broken.pdf";
  int calls = 0;
  // Each row is 10 pixels of two bytes, hence count * 20. The first band is delivered and the
  // second refused; the count of 2 below shows that the writer does not ask for the third.
  EXPECT_FALSE(platform::writeRasterPDF(pdf, layout, [&](int, int count, std::vector<std::uint8_t>& samples) {
    samples.assign(static_cast<std::size_t>(count * 20), 0);
    return ++calls < 2;
  }, 10));
  EXPECT_EQ(calls, 2);
  // A band of the wrong size is no band.
  EXPECT_FALSE(platform::writeRasterPDF(pdf, layout, [](int, int, std::vector<std::uint8_t>& samples) {
    samples.assign(3, 0);
    return true;
  }));
  for (auto broken : {&platform::RasterPDFLayout::width, &platform::RasterPDFLayout::components,
                      &platform::RasterPDFLayout::bitsPerComponent}) {
    auto bad = layout;
    // Spoils one field per pass and leaves the others valid: the width becomes 0, while components
    // and bits per component become 5.
    bad.*broken = broken == &platform::RasterPDFLayout::width ? 0 : 5;
    EXPECT_FALSE(platform::writeRasterPDF(pdf, bad, patternRows(bad)));
  }
  EXPECT_FALSE(platform::writeRasterPDF(testsupport::temporaryHome() / "no" / "such" / "x.pdf", layout,
                                        patternRows(layout)));
}

// Each way a PDF is not written says why.
TEST(RasterPDF, AFailedWriteGivesItsCause) {
  const auto layout = pageLayout(72, 72, 10, 30);
  const fs::path pdf = testsupport::temporaryHome() / "sheet.pdf";
  auto bad = layout;
  bad.components = 5;
  // The writes run while this array is being initialized, so all four results exist before the
  // loop looks at them. The messages name a file by its last path component, such as "full" for
  // /dev/full.
  const struct {
    const char* what;
    platform::RasterPDFResult result;
    std::string failure;
  } cases[] = {
      {"a full disk", platform::writeRasterPDF("/dev/full", layout, patternRows(layout)),
       "The file \u201Cfull\u201D couldn\u2019t be saved because there isn\u2019t enough space."},
      {"a missing folder", platform::writeRasterPDF(testsupport::temporaryHome() / "no" / "x.pdf", layout, patternRows(layout)),
       "The file \u201Cx.pdf\u201D couldn\u2019t be saved because there is no such file."},
      {"a band not delivered",
       platform::writeRasterPDF(pdf, layout, [](int, int, std::vector<std::uint8_t>&) { return false; }),
       "the sheet's pixels could not be read for the PDF"},
      {"an unusable layout", platform::writeRasterPDF(pdf, bad, patternRows(bad)),
       "the sheet's size or pixel format cannot go into a PDF"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.result.written) << c.what;
    EXPECT_EQ(c.result.failure, c.failure) << c.what;
  }
  // A disk that fills after some bytes (the file size limit stands for it),
  // in a process of its own so the limit binds nothing else.
  const fs::path big = testsupport::temporaryHome() / "big.pdf";
  const fs::path told = testsupport::temporaryHome() / "told.txt";
  // 400 * 400 pixels of two bytes are 320,000 bytes before compression, set against a limit of
  // 1024.
  const auto large = pageLayout(720, 720, 400, 400);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // By default SIGXFSZ kills a process that writes past its file size limit. With the signal
  // ignored, the write fails with an error that the writer can report.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto result = platform::writeRasterPDF(big, large, patternRows(large));
    // The limit holds for this file as well, but the message is far shorter than 1024 bytes.
    std::FILE* f = std::fopen(told.c_str(), "w");
    if (f) {
      std::fputs(result.failure.c_str(), f);
      std::fclose(f);
    }
    // Leaves at once, so the child never goes on to run the remaining tests or the parent's exit
    // handlers. The message file is closed before this because _Exit need not flush it. Exit code
    // 0 means the write was refused, as it should be.
    std::_Exit(result.written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this has to hold before WEXITSTATUS means
  // anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a write past the limit was reported as written";
  EXPECT_EQ(platform::readFileText(told), "The file \u201Cbig.pdf\u201D couldn\u2019t be saved: File too large.");
}

// A document goes through lp with its options, each one argument; it reaches
// the queue whole.
TEST(CupsTools, DocumentsGoWithTheirOptions) {
  testsupport::CupsRig rig;
  const fs::path sink = rig.addRawQueue("raw");
  const auto layout = pageLayout(72, 72, 4, 4);
  const fs::path pdf = testsupport::temporaryHome() / "sheet.pdf";
  ASSERT_TRUE(platform::writeRasterPDF(pdf, layout, patternRows(layout)));
  platform::CupsTools tools;
  const auto submission = tools.submitDocument("raw", "Sheet", {"media=Custom.72x72", "Resolution=720dpi"}, pdf);
  ASSERT_TRUE(submission.accepted()) << submission.run.standardError;
  ASSERT_TRUE(submission.requestID);
  // Acceptance only means the job was queued; the file appears later, so the comparison has to
  // wait for it.
  ASSERT_TRUE(rig.waitForFile(sink));
  EXPECT_EQ(platform::readFile(sink), platform::readFile(pdf));
  // Malformed arguments, here an option name with a space and a relative path, throw. An unknown
  // queue is an ordinary refusal that comes back in the submission.
  EXPECT_THROW(tools.submitDocument("raw", "T", {"bad key=1"}, pdf), platform::PrintError);
  EXPECT_THROW(tools.submitDocument("raw", "T", {}, "relative.pdf"), platform::PrintError);
  EXPECT_FALSE(tools.submitDocument("nosuchqueue", "T", {}, pdf).accepted());
}
