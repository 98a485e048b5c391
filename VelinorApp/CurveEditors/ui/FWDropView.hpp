#pragma once
// The area of a window onto which files are dragged: a drag is taken only
// when every file's lower-cased extension is in the accepted list (checked
// once, when it enters), and the dropped files go to the delegate. Main
// thread only.
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app {

class FWDropView;

class FWDropViewDelegate {
 public:
  virtual ~FWDropViewDelegate() = default;
  // Exactly one file dropped.
  virtual void dropViewDidReceiveFile(FWDropView& view, const std::filesystem::path& file) = 0;
  // Two or more, in the drag's order.
  virtual void dropViewDidReceiveFiles(FWDropView& view, const std::vector<std::filesystem::path>& files) = 0;
};

class FWDropView : public QWidget {
  Q_OBJECT

 public:
  explicit FWDropView(QWidget* parent = nullptr);

  // Lower case: only the file's extension is lower-cased for the comparison.
  std::vector<std::string> acceptedFileExtensions = {"quad", "txt", "csv", "ti3", "vln", "vlnc"};
  bool highlight = false;
  bool fileTypeIsOk = false;
  // Held weakly: the owner may go first.
  std::weak_ptr<FWDropViewDelegate> delegate;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
