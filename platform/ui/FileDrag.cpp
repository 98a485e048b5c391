/*
 * Turns drag data into file paths and back, and tests paths by extension. Both acceptance checks
 * go through isAccepted(), which normalises the extension with lowercasedExtension() and looks it
 * up unchanged in the list.
 */
#include "platform/ui/FileDrag.hpp"

#include <QList>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace platform {

std::vector<std::filesystem::path> FileDrag::files(const QMimeData* data) {
  std::vector<std::filesystem::path> result;
  if (data == nullptr || !data->hasUrls()) return result;
  // URLs that aren't local are skipped without a sign: a drag of a.png and a web address gives
  // just a.png, and allAccepted() then judges that one file.
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) result.emplace_back(url.toLocalFile().toStdString());
  }
  return result;
}

// "Photo.JPG" gives "jpg", "a.tar.gz" gives "gz", and ".profile" gives nothing, since a leading
// dot starts no extension.
std::string FileDrag::lowercasedExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  // Only A to Z change, so the result doesn't depend on the locale and bytes of UTF-8 characters
  // stay intact.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); });
  return extension;
}

namespace {
bool isAccepted(const std::filesystem::path& file, const std::vector<std::string>& accepted) {
  const std::string extension = FileDrag::lowercasedExtension(file);
  return !extension.empty() && std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
}
}  // namespace

bool FileDrag::allAccepted(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& accepted) {
  // all_of is true for an empty range, so the empty list is ruled out first.
  return !files.empty() && std::all_of(files.begin(), files.end(), [&](const auto& f) { return isAccepted(f, accepted); });
}

bool FileDrag::anyAccepted(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& accepted) {
  return std::any_of(files.begin(), files.end(), [&](const auto& f) { return isAccepted(f, accepted); });
}

// The caller owns the returned object until it hands it on, for instance to a QDrag.
QMimeData* FileDrag::makeMimeData(const std::vector<std::filesystem::path>& files) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
  data->setUrls(urls);
  return data;
}

}  // namespace platform
