#pragma once
// Shows an ink descriptor file and runs QuadToneRIP's quadinstall for a
// chosen QuadToneRIP printer, then reports the curves it installed. A thin
// window over InkDescriptorInstaller; the run goes to a background queue and
// the install button stays off until it ends. When nothing can be installed
// (no driver, no QuadToneRIP printer) a note under the printer says why.
#include "VelinorApp/CurveFiles/InkDescriptorParser.hpp"
#include "VelinorApp/QuadToneRIP/InkDescriptorInstaller.hpp"
#include "platform/core/Presenters.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace app {

class InkDescriptorReaderViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* sceneName = "InkDescriptorReaderScene";
  static constexpr const char* identifier = "InkDescriptorReaderViewController";
  explicit InkDescriptorReaderViewController(QWidget* parent = nullptr);
  ~InkDescriptorReaderViewController() override;

  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);
  // The page "OK" opens when QuadToneRIP or a printer's description is
  // missing: the setting "QuadToneRIPDownloadPage" (QuadToneRIP's site by
  // default) unless a page is set here.
  static void setDownloadPage(std::optional<std::string> url);

  InkDescriptorInstaller& model() { return model_; }
  const std::optional<InkDescriptorParser>& inkDescriptorFile() const { return inkDescriptorFile_; }
  bool isRunning() const { return running_; }

  void openDescriptorFile();
  void installQuadCurves();

  static void registerScene();
  // Brings the window forward, or opens it (the QuadToneRIP setup window's
  // button and Tools ▸ Ink Descriptor…).
  static InkDescriptorReaderViewController* showWindow();

 private:
  void showAlerts(std::vector<InkDescriptorInstaller::Alert> alerts);
  void showAvailability();
  platform::AlertPresenter& alerts();
  platform::FilePanelPresenter* panels();

  InkDescriptorInstaller model_;
  std::optional<InkDescriptorParser> inkDescriptorFile_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool running_ = false;

  QComboBox* printerModelSelection_;
  QPlainTextEdit* qidfTextView_;
  QPushButton* openButton_;
  QPushButton* installButton_;
  QLabel* unavailableNote_;
};

}  // namespace app
