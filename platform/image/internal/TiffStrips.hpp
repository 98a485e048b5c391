#pragma once
// Internal to platform_image: random access to uncompressed strip TIFFs.
#include <vips/vips8>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform::imagedetail {

// libvips can read a strip TIFF only from top to bottom, so a lazily loaded
// one is decoded whole into memory the first time a render asks for pixels
// out of order. An uncompressed strip file can be read anywhere: this gives
// the same image with every region read straight from the file, so renders
// in any order keep only their strips resident. The image holds the file
// open, so it keeps the pixels it was opened with when the file is replaced.
// `header` is libvips's (unread) load of the same file and supplies the
// metadata. Nothing when the
// file is compressed, tiled, planar or otherwise not a plain copy of its
// samples; the caller then keeps libvips's image.
std::optional<vips::VImage> uncompressedStripImage(const std::filesystem::path& path, const vips::VImage& header);

// How many bytes of the pixels of a TIFF's first image lie past the end of
// the file: a file cut short while being copied or saved. libvips notices
// only some of these (and not on every read), so the reader refuses them
// itself. 0 when every strip or tile is there, and for a file whose
// directory libtiff cannot read (libvips refuses those).
std::uint64_t tiffBytesMissing(const std::filesystem::path& path);

// The sample of a TIFF's first directory that its ExtraSamples tag marks as
// associated or unassociated alpha; none for a file with no such sample (an
// unspecified extra sample is another ink, not transparency) or no TIFF.
std::optional<int> tiffAlphaSample(const std::filesystem::path& path);

}  // namespace platform::imagedetail
