#pragma once
#include "platform/core/Presenters.hpp"

#include <QFileDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace platform {

// What a panel offers beyond the request: an accessory widget below the file
// list, and a type choice (a "Format" pop-up) whose entries replace the
// allowed types while the panel is open.
struct FilePanelExtras {
  QWidget* accessory = nullptr;  // the panel takes ownership, unless kept
  // The caller keeps the accessory: it leaves the panel when the panel goes,
  // so one accessory can serve panels shown one after another.
  bool keepAccessory = false;
  struct TypeChoice {
    std::string title;
    std::vector<std::string> allowedTypes;
  };
  std::vector<TypeChoice> typeChoices;
  int initialChoice = 0;
  // Told when the user picks another type (after the types changed).
  std::function<void(int)> onTypeChoice;
};

// An open, save or folder panel on Qt's own (non-native) file dialog, so
// tests can drive it. Extensions match without regard to case. A save
// panel's name gets the first allowed extension when it has none of them.
// Object names: "FilePanel", "FilePanelMessage", "FilePanelTypeChoice"; the
// name field and buttons keep Qt's names ("fileNameEdit", "buttonBox").
class FilePanelDialog : public QFileDialog {
  Q_OBJECT
 public:
  FilePanelDialog(const FilePanelRequest& request, FilePanelExtras extras = {}, QWidget* parent = nullptr);
  ~FilePanelDialog() override;

  // Replaces the allowed types while the panel is open (empty: every file).
  void setAllowedTypes(const std::vector<std::string>& types);
  const std::vector<std::string>& allowedTypes() const { return types_; }
  QComboBox* typeChoice() const { return typeChoice_; }

  // The answer once the panel finished.
  FilePanelResponse response() const;

 private:
  std::string fixedExtension(const std::filesystem::path& chosen) const;
  FilePanelKind kind_;
  std::vector<std::string> types_;
  QComboBox* typeChoice_ = nullptr;
  std::function<void(int)> onTypeChoice_;
  QPointer<QWidget> keptAccessory_;
};

}  // namespace platform
