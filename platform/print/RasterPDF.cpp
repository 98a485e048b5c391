/*
 * Writes one page holding one image as a PDF, asking the caller for pixels band by band so the
 * whole sheet is never in memory. PDFOut counts the bytes as they go out, which gives the offsets
 * the cross-reference table needs; Deflater compresses the bands into one stream through it. Every
 * step runs only while ok still holds, so after a failure the rest is skipped and the end works
 * out which error to report.
 */
#include "platform/print/RasterPDF.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/FileError.hpp"
#include "platform/core/Numbers.hpp"

namespace platform {
namespace {

// Closes the file on an early exit. The normal path releases it and closes by hand, since a
// deleter cannot report a failed close.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Each byte of the file has to pass through put(), or the recorded offsets no longer match the
// file. The FILE stays the caller's to close.
class PDFOut {
 public:
  explicit PDFOut(std::FILE* f) : f_(f) {}
  bool put(const std::string& text) { return put(text.data(), text.size()); }
  bool put(const void* data, std::size_t size) {
    if (size && std::fwrite(data, 1, size, f_) != size) {
      // Keeps only the first error, the one that explains the rest, and uses EIO when errno says
      // nothing.
      if (!error_) error_ = errno ? errno : EIO;
      return false;
    }
    offset_ += size;
    return true;
  }
  // The first write's errno, or 0.
  int error() const { return error_; }
  // Starts object n, remembering where it begins for the cross-reference.
  bool object(int n) {
    // Indexed by object number, so slot 0 exists but is never set. Object 1 follows a header of 15
    // bytes, so its offset is 15.
    if (offsets_.size() < static_cast<std::size_t>(n) + 1) offsets_.resize(static_cast<std::size_t>(n) + 1);
    offsets_[static_cast<std::size_t>(n)] = offset_;
    return put(std::to_string(n) + " 0 obj\n");
  }
  std::size_t offset() const { return offset_; }
  const std::vector<std::size_t>& offsets() const { return offsets_; }

 private:
  std::FILE* f_;
  int error_ = 0;
  std::size_t offset_ = 0;
  std::vector<std::size_t> offsets_;
};

// Deflates what it is given into the file.
class Deflater {
 public:
  // Level 1 is zlib's fastest, trading file size for speed. If the setup fails, write() returns
  // false from then on.
  explicit Deflater(PDFOut& out) : out_(out) { ok_ = deflateInit(&z_, 1) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  // May be called many times with finish false, then once with finish true to write out what zlib
  // still holds and end the stream.
  bool write(const std::uint8_t* data, std::size_t size, bool finish) {
    if (!ok_) return false;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(size);
    std::uint8_t buffer[1 << 16];
    int status;
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      status = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) return false;
      const std::size_t produced = sizeof buffer - z_.avail_out;
      if (!out_.put(buffer, produced)) return false;
      // A full buffer means more output may be waiting, so deflate is called again. When
      // finishing, only Z_STREAM_END counts as done. A last call with nothing left to do returns
      // Z_BUF_ERROR, which is harmless and therefore not treated as a failure above.
      written_ += produced;
    } while (z_.avail_out == 0 || (finish && status != Z_STREAM_END));
    return true;
  }
  std::size_t written() const { return written_; }

 private:
  PDFOut& out_;
  z_stream z_{};
  bool ok_ = false;
  std::size_t written_ = 0;
};

// PDF numbers may not have an exponent, and this format never writes one.
std::string number(double v) { return formatC("%.4f", v); }

}  // namespace

RasterPDFResult writeRasterPDF(const std::filesystem::path& file, const RasterPDFLayout& layout,
                               const RasterPDFRows& rows, int bandRows) {
  // Checked before the file is opened, so a bad layout leaves an existing file untouched. The page
  // sizes are tested as negations so that NaN is refused too.
  if (layout.width <= 0 || layout.height <= 0 || (layout.components != 1 && layout.components != 3) ||
      (layout.bitsPerComponent != 8 && layout.bitsPerComponent != 16) || !(layout.page.width > 0) ||
      !(layout.page.height > 0) || bandRows <= 0 || !rows)
    return {false, "the sheet's size or pixel format cannot go into a PDF"};
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(file.c_str(), "wb"));
  if (!f) return {false, FileError::fromErrno("write", file, errno ? errno : EIO).what()};
  PDFOut out(f.get());
  const bool icc = !layout.iccProfile.empty();
  const int imageObject = 5, lengthObject = 6, profileObject = 7;
  // Counts the unused entry 0 as well, as the table and /Size need: six objects make 7, and the
  // profile makes it 8.
  const int objects = icc ? 8 : 7;

  bool ok = out.put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  ok = ok && out.object(1) && out.put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  ok = ok && out.object(2) && out.put("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
  ok = ok && out.object(3) &&
       out.put("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(layout.page.width) + " " +
               number(layout.page.height) + "] /Resources << /XObject << /Im0 " + std::to_string(imageObject) +
               " 0 R >> >> /Contents 4 0 R >>\nendobj\n");
  // An image fills a square of 1 by 1, and cm stretches it to the rectangle and moves it there. A
  // rectangle at 18, 18 of 576 by 756 gives "576.0000 0 0 756.0000 18.0000 18.0000 cm".
  const std::string content = "q " + number(layout.imageRect.width) + " 0 0 " + number(layout.imageRect.height) + " " +
                              number(layout.imageRect.x) + " " + number(layout.imageRect.y) + " cm /Im0 Do Q\n";
  ok = ok && out.object(4) &&
       out.put("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream\nendobj\n");

  // With a profile, its colour space replaces the device one. The profile's channel count must
  // equal layout.components, which is written as its /N below.
  const std::string colorSpace = icc ? "[/ICCBased " + std::to_string(profileObject) + " 0 R]"
                                     : (layout.components == 1 ? "/DeviceGray" : "/DeviceRGB");
  // The compressed size is not known yet, so /Length points to object 6, written after the stream.
  // This avoids seeking back into the file.
  ok = ok && out.object(imageObject) &&
       out.put("<< /Type /XObject /Subtype /Image /Width " + std::to_string(layout.width) + " /Height " +
               std::to_string(layout.height) + " /ColorSpace " + colorSpace + " /BitsPerComponent " +
               std::to_string(layout.bitsPerComponent) + " /Filter /FlateDecode /Length " +
               std::to_string(lengthObject) + " 0 R >>\nstream\n");
  std::size_t compressed = 0;
  // Kept apart from ok so that a reader that failed is not reported as a disk error. It starts
  // true because a write may fail before any row is asked for.
  bool delivered = true;
  if (ok) {
    Deflater deflater(out);
    // Rows are packed without padding: 100 pixels of 3 components at 16 bits are 600 bytes.
    // Samples go out as delivered, so 16-bit ones must come high byte first, as PDF reads them.
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(layout.components) *
                                 static_cast<std::size_t>(layout.bitsPerComponent / 8);
    std::vector<std::uint8_t> samples;
    for (int first = 0; ok && first < layout.height; first += bandRows) {
      // The last band may be shorter: 1000 rows in bands of 300 are asked for as 300, 300, 300 and
      // 100.
      const int count = std::min(bandRows, layout.height - first);
      samples.clear();
      // A band of the wrong length would shift every row after it, so it counts as not delivered.
      delivered = rows(first, count, samples) && samples.size() == rowBytes * static_cast<std::size_t>(count);
      ok = delivered && deflater.write(samples.data(), samples.size(), false);
    }
    // Without this closing call the stream would lack its end and its last buffered data.
    ok = ok && deflater.write(nullptr, 0, true);
    compressed = deflater.written();
  }
  // The newline before endstream is not part of the data, so the length leaves it out.
  ok = ok && out.put("\nendstream\nendobj\n");
  ok = ok && out.object(lengthObject) && out.put(std::to_string(compressed) + "\nendobj\n");
  if (icc)
    ok = ok && out.object(profileObject) &&
         out.put("<< /N " + std::to_string(layout.components) + " /Length " +
                 std::to_string(layout.iccProfile.size()) + " >>\nstream\n") &&
         out.put(layout.iccProfile.data(), layout.iccProfile.size()) && out.put("\nendstream\nendobj\n");

  // Taken before the table is written, since startxref must give the byte where the word xref
  // begins.
  const std::size_t xref = out.offset();
  ok = ok && out.put("xref\n0 " + std::to_string(objects) + "\n0000000000 65535 f \n");
  // Each entry must be exactly 20 bytes, because readers find entry n by multiplying. The space
  // before the newline is part of that; object 1 gives "0000000015 00000 n ".
  for (int n = 1; ok && n < objects; ++n)
    ok = out.put(formatC("%010llu 00000 n \n", static_cast<unsigned long long>(out.offsets()[static_cast<std::size_t>(n)])));
  ok = ok && out.put("trailer\n<< /Size " + std::to_string(objects) + " /Root 1 0 R >>\nstartxref\n" +
                     std::to_string(xref) + "\n%%EOF\n");
  // Released first so that the file is not closed a second time on return.
  std::FILE* raw = f.release();
  errno = 0;
  const bool closed = std::fclose(raw) == 0;
  // Saved at once, before a later call can change errno.
  const int closeError = errno;
  if (ok && closed) return {true, {}};
  if (!delivered) return {false, "the sheet's pixels could not be read for the PDF"};
  // Buffered writes fail late: the close reports a full disk as often as a write does.
  const int error = out.error() ? out.error() : (!closed && closeError ? closeError : EIO);
  // EIO also stands in when zlib failed and no write did. The file is left in place on failure, so
  // the caller must not take its existence for success.
  return {false, FileError::fromErrno("write", file, error).what()};
}

}  // namespace platform
