#pragma once
#include "VelinorApp/ProfileLibrary/ProfileLibraryCatalog.hpp"
#include "platform/core/Presenters.hpp"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace app {

class CurvePreviewThumbView;
class ProofRampStripView;

// The profile library window's controller: the grouped table of library
// files, the detail panel, and the file actions. A thin window over
// ProfileLibraryCatalog; alerts and panels go through the presenters it was
// given (the application's defaults unless set).
class ProfileLibraryViewController : public QWidget {
  Q_OBJECT
 public:
  using Entry = ProfileLibraryCatalog::Entry;

  explicit ProfileLibraryViewController(QWidget* parent = nullptr);
  ~ProfileLibraryViewController() override;

  // Where alerts and panels go; null restores the application's defaults.
  void setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels);

  // How a chrome profile reaches the print layout window: bring the window
  // forward (or make it) and hand it the file, for no particular image.
  // Without a link, use in print layout does nothing.
  using PrintLayoutLink = std::function<void(const std::filesystem::path& profile)>;
  static void setPrintLayoutLink(PrintLayoutLink link);

  // Reads the folder again, keeping the selected entry selected while its
  // file is still there.
  void reloadLibrary();
  std::optional<Entry> selectedEntry() const;
  void updateDetail();
  const ProfileLibraryCatalog& catalog() const { return catalog_; }

  // The actions; each works on the selected entry (import on the folder).
  void importProfiles();
  void exportSelected();
  void duplicateSelected();
  void renameSelected();
  void deleteSelected();
  void revealSelected();
  void useSelectedInPrintLayout();
  void refreshLibrary() { reloadLibrary(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void selectionChanged();
  // Reloads and selects the entry of that file, when it is listed.
  void reloadSelecting(const std::optional<std::filesystem::path>& file);
  platform::AlertPresenter& alerts() const;
  platform::FilePanelPresenter& panels() const;
  // Shows the failure alerts one after another.
  void showFailureAlerts(std::vector<std::pair<std::string, std::string>> failures);
  void showFailureAlert(const std::string& title, const std::string& message);

  ProfileLibraryCatalog catalog_;
  platform::AlertPresenter* alerts_ = nullptr;
  platform::FilePanelPresenter* panels_ = nullptr;

  QTableWidget* tableView_;
  QLabel* nameLabel_;
  QLabel* kindLabel_;
  QLabel* detailLabel_;
  QLabel* notesLabel_;
  ProofRampStripView* rampStripView_;
  CurvePreviewThumbView* curvePreviewView_;
  QPushButton* useInLayoutButton_;
  int lastSelectedRow_ = -1;
  // Export, Duplicate, Rename, Move to Trash: enabled with a selection.
  std::vector<QPushButton*> fileActionButtons_;
};

}  // namespace app
