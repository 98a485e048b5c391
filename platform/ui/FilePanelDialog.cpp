/*
 * Builds a file dialog from a request and adds optional rows for a message, a format choice and an
 * accessory to the grid of Qt's dialog. The constructor sets the mode, adds the rows, sets the
 * allowed types and last fills in the suggested name. types_ is the shared state:
 * setAllowedTypes() updates it with the filter and the typed name, and response() uses it to
 * complete the chosen paths. response() is meaningful only after the dialog has finished.
 */
#include "platform/ui/FilePanelDialog.hpp"

#include "platform/ui/FileDrag.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace platform {
namespace {

// Types are given without a dot: "png" and "jpg" become "Allowed files (*.png *.jpg)".
QString filterFor(const std::vector<std::string>& types) {
  if (types.empty()) return QStringLiteral("All files (*)");
  QStringList patterns;
  for (const auto& type : types) patterns << "*." + QString::fromStdString(type);
  return "Allowed files (" + patterns.join(' ') + ")";
}

}  // namespace

FilePanelDialog::FilePanelDialog(const FilePanelRequest& request, FilePanelExtras extras, QWidget* parent)
    : QFileDialog(parent), kind_(request.kind), onTypeChoice_(std::move(extras.onTypeChoice)) {
  setObjectName("FilePanel");
  // Set before layout() is used below: the grid and the "fileNameEdit" field belong to Qt's widget
  // dialog and aren't there with a native one.
  setOption(QFileDialog::DontUseNativeDialog, true);
  if (!request.title.empty()) setWindowTitle(QString::fromStdString(request.title));
  switch (request.kind) {
    case FilePanelKind::open:
      setAcceptMode(QFileDialog::AcceptOpen);
      setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case FilePanelKind::save:
      setAcceptMode(QFileDialog::AcceptSave);
      setFileMode(QFileDialog::AnyFile);
      break;
    case FilePanelKind::chooseFolder:
      setAcceptMode(QFileDialog::AcceptOpen);
      setFileMode(QFileDialog::Directory);
      setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  // ReadOnly takes away more than creating folders: renaming and deleting in the dialog go too.
  setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
  if (!request.prompt.empty()) setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
  if (request.startFolder) setDirectory(QString::fromStdString(request.startFolder->string()));

  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!request.message.empty() && grid != nullptr) {
    auto* message = new QLabel(QString::fromStdString(request.message), this);
    message->setObjectName("FilePanelMessage");
    message->setWordWrap(true);
    // Above everything else in the dialog's grid.
    auto* holder = new QWidget(this);
    auto* box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(message);
    grid->addWidget(holder, grid->rowCount(), 0, 1, grid->columnCount());
    grid->setRowStretch(grid->rowCount() - 1, 0);
  }
  if (!extras.typeChoices.empty() && grid != nullptr) {
    auto* row = new QWidget(this);
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new QLabel(QStringLiteral("Format:"), row));
    typeChoice_ = new QComboBox(row);
    typeChoice_->setObjectName("FilePanelTypeChoice");
    for (const auto& choice : extras.typeChoices) typeChoice_->addItem(QString::fromStdString(choice.title));
    box->addWidget(typeChoice_, 1);
    grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
    // The lambda outlives the constructor's extras, so it holds its own copy of the choices.
    auto choices = extras.typeChoices;
    connect(typeChoice_, &QComboBox::currentIndexChanged, this, [this, choices](int index) {
      // The index is -1 when the combo box has no current item.
      if (index < 0 || index >= static_cast<int>(choices.size())) return;
      setAllowedTypes(choices[static_cast<std::size_t>(index)].allowedTypes);
      if (onTypeChoice_) onTypeChoice_(index);
    });
  }
  if (extras.accessory != nullptr && grid != nullptr) {
    extras.accessory->setParent(this);
    // Without keepAccessory the accessory is an ordinary child and is deleted with the panel.
    if (extras.keepAccessory) keptAccessory_ = extras.accessory;
    grid->addWidget(extras.accessory, grid->rowCount(), 0, 1, grid->columnCount());
  }

  // Brings the choice into range: with 3 choices, 5 becomes 2 and -1 becomes 0. With no choices
  // the upper bound is held at 0, so clamp() never gets bounds in the wrong order.
  const int initial = std::clamp(extras.initialChoice, 0, std::max<int>(0, static_cast<int>(extras.typeChoices.size()) - 1));
  if (typeChoice_ != nullptr) {
    // Setting the first choice is not a user's pick, so the signal is blocked, onTypeChoice_ stays
    // silent and the types are set directly.
    const QSignalBlocker quiet(typeChoice_);
    typeChoice_->setCurrentIndex(initial);
    setAllowedTypes(extras.typeChoices[static_cast<std::size_t>(initial)].allowedTypes);
  } else {
    setAllowedTypes(request.allowedTypes);
  }
  // Comes after setAllowedTypes(), which rewrites the extension of a name already in the field;
  // the suggested name thus appears as given.
  if (request.kind == FilePanelKind::save && !request.suggestedName.empty()) {
    selectFile(QString::fromStdString(request.suggestedName));
  }
}

FilePanelDialog::~FilePanelDialog() {
  // Runs before the base class deletes the children, so a kept accessory is detached in time. The
  // QPointer is null if the caller deleted it meanwhile.
  if (keptAccessory_) {
    keptAccessory_->hide();
    keptAccessory_->setParent(nullptr);
  }
}

void FilePanelDialog::setAllowedTypes(const std::vector<std::string>& types) {
  types_ = types;
  // A folder panel only records the types; it has no files to filter.
  if (kind_ == FilePanelKind::chooseFolder) return;
  setNameFilter(filterFor(types_));
  if (kind_ != FilePanelKind::save) return;
  setDefaultSuffix(types_.empty() ? QString() : QString::fromStdString(types_.front()));
  // A typed name follows the new type, as the format pop-up of a save panel does.
  auto* name = findChild<QLineEdit*>("fileNameEdit");
  if (name == nullptr || name->text().isEmpty() || types_.empty()) return;
  const std::filesystem::path typed(name->text().toStdString());
  const std::string ext = FileDrag::lowercasedExtension(typed);
  // The extension is compared in lower case, so the entries in types_ must be lower case. With
  // "png" and "jpg" allowed, "a.JPG" stays and "a.tiff" becomes "a.png".
  if (std::find(types_.begin(), types_.end(), ext) != types_.end()) return;
  std::filesystem::path renamed = typed;
  renamed.replace_extension(types_.front());
  name->setText(QString::fromStdString(renamed.string()));
}

std::string FilePanelDialog::fixedExtension(const std::filesystem::path& chosen) const {
  if (kind_ != FilePanelKind::save || types_.empty()) return chosen.string();
  const std::string ext = FileDrag::lowercasedExtension(chosen);
  if (std::find(types_.begin(), types_.end(), ext) != types_.end()) return chosen.string();
  // Appends where setAllowedTypes() replaces, so no part of the chosen name is lost: "plan.v2"
  // becomes "plan.v2.png".
  return chosen.string() + "." + types_.front();
}

FilePanelResponse FilePanelDialog::response() const {
  FilePanelResponse response;
  if (result() != QDialog::Accepted) return response;
  response.confirmed = true;
  for (const QString& file : selectedFiles()) response.paths.emplace_back(fixedExtension(file.toStdString()));
  // An accepted dialog that yields no path counts as not confirmed.
  response.confirmed = !response.paths.empty();
  return response;
}

}  // namespace platform
