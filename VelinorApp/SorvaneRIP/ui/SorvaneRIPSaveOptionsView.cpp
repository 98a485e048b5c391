/*
 * Builds the form for a save's options and keeps it in step with the model in both directions. The
 * constructor fills the printer pop-up from the model's items, draws the rest through showModel,
 * and connects the signals last. A new printer choice goes to the model, which is then drawn again
 * in full, because the title, the check box and the resolution list are all read anew from it.
 * Typed resolution text has no signal of its own: it is read when the printer changes or when
 * options() is called. The updating_ flag marks changes made by the view itself, so they are not
 * taken for the user's.
 */
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSaveOptionsView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>

namespace app {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

SorvaneRIPSaveOptionsView::SorvaneRIPSaveOptionsView(const std::vector<SorvaneRIPQueue>& queues,
                                                     const std::vector<std::string>& inkCodes, bool offerUnspecified,
                                                     QWidget* parent)
    : SorvaneRIPSaveOptionsView(SorvaneRIPSaveOptions(queues, inkCodes, offerUnspecified), parent) {}

// The options are moved into the view's own model, so later choices change this copy and reach the
// caller through options().
SorvaneRIPSaveOptionsView::SorvaneRIPSaveOptionsView(SorvaneRIPSaveOptions options, QWidget* parent)
    : QWidget(parent),
      model_(std::move(options)),
      printerPopup_(new QComboBox(this)),
      resolutionCombo_(new QComboBox(this)),
      installCheckbox_(new QCheckBox(this)) {
  setObjectName("SorvaneRIPSaveOptionsView");
  printerPopup_->setObjectName("printerPopup");
  resolutionCombo_->setObjectName("resolutionCombo");
  installCheckbox_->setObjectName("installCheckbox");
  resize(560, 78);
  auto* printerLabel = new QLabel("SorvaneRIP printer:", this);
  auto* printedLabel = new QLabel("Printed at:", this);
  for (QLabel* label : {printerLabel, printedLabel}) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(130);
  }
  // Must come first: a combo box that is not editable has no completer and no line edit, and both
  // are used without a null check.
  resolutionCombo_->setEditable(true);
  // Pressing Return keeps the typed text in the field without adding it to the list, which holds
  // the model's suggestions.
  resolutionCombo_->setInsertPolicy(QComboBox::NoInsert);
  resolutionCombo_->completer()->setCompletionMode(QCompleter::InlineCompletion);
  resolutionCombo_->setFixedWidth(210);
  printerPopup_->setToolTip(
      "Named in the file so the driver refuses it for another printer. Choose Not specified to let the driver assume "
      "the printer of whichever queue the file is installed in.");
  resolutionCombo_->setToolTip(
      "The Gutenprint resolution name the curves were linearized at (for example 2880x1440sw). The driver warns when "
      "a print uses another resolution.");
  installCheckbox_->setToolTip(
      "Copies the saved file into the queue's profile folder and refreshes the print dialog's Profile popup (an admin "
      "user). Other users: the file is copied and the popup follows within about 30 seconds.");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(20, 8, 20, 8);
  grid->addWidget(printerLabel, 0, 0);
  grid->addWidget(printerPopup_, 0, 1, 1, 2);
  grid->addWidget(printedLabel, 1, 0);
  grid->addWidget(resolutionCombo_, 1, 1);
  grid->addWidget(installCheckbox_, 1, 2);
  grid->setColumnStretch(2, 1);

  for (const auto& item : model_.items()) {
    if (item.isSeparator()) {
      // A separator takes up an index in the combo box, so pop-up positions stay equal to
      // positions in model_.items(). With a printer, a separator and another printer, the last is
      // index 2 in both, which printerChanged and showModel rely on.
      printerPopup_->insertSeparator(printerPopup_->count());
    } else {
      printerPopup_->addItem(q(item.title), item.tag);
    }
  }
  showModel();
  // Connected after filling, since adding the first item moves the current index from -1 to 0 and
  // would otherwise report a choice nobody made.
  connect(printerPopup_, &QComboBox::currentIndexChanged, this, &SorvaneRIPSaveOptionsView::printerChanged);
  connect(installCheckbox_, &QCheckBox::toggled, this, [this](bool on) {
    if (!updating_) model_.setInstallOn(on);
  });
}

const SorvaneRIPSaveOptions& SorvaneRIPSaveOptionsView::options() {
  // The text is pulled from the field here, so a caller that kept an earlier reference sees new
  // typing after calling this again.
  model_.setResolutionText(resolutionCombo_->currentText().toStdString());
  return model_;
}

void SorvaneRIPSaveOptionsView::printerChanged(int index) {
  if (updating_) return;
  // Save the typed text before selecting: showModel clears the combo box and would lose whatever
  // had not reached the model.
  model_.setResolutionText(resolutionCombo_->currentText().toStdString());
  model_.selectItem(index);
  showModel();
}

void SorvaneRIPSaveOptionsView::showModel() {
  // Setting the index and the check box emits the same signals as a click. Without this flag
  // printerChanged would run again inside the redraw, and a state shown by the model would be
  // stored as the user's install choice.
  updating_ = true;
  printerPopup_->setCurrentIndex(model_.selectedItem());
  installCheckbox_->setText(q(model_.installTitle()));
  installCheckbox_->setEnabled(model_.installEnabled());
  installCheckbox_->setChecked(model_.installOn());
  resolutionCombo_->clear();
  for (const auto& item : model_.resolutionItems()) resolutionCombo_->addItem(q(item));
  // Comes after the items are added, because the first item added to an empty combo box becomes
  // current and puts its own text in the field.
  resolutionCombo_->setEditText(q(model_.resolutionText()));
  // Shows the start of a name too long for the fixed width rather than its end.
  resolutionCombo_->lineEdit()->setCursorPosition(0);
  updating_ = false;
}

}  // namespace app
