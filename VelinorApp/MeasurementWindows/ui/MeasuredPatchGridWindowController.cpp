/*
 * Keeps a single tool window with a patch grid and an information line over its top edge, and
 * refills it on each show. The constructor builds the widgets once; show replaces the samples,
 * refreshes the texts and brings the window forward. Closing only hides the panel, so the stored
 * pointers stay valid for the next call. As it creates widgets, the first call to shared() needs a
 * running QApplication and belongs on the GUI thread.
 */
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"

#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridView.hpp"

#include <QKeySequence>
#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

namespace app {

namespace {

// The information line keeps to the top strip of the grid as the panel resizes.
class PatchPanel : public QWidget {
public:
  PatchPanel() : QWidget(nullptr, Qt::Tool) {}
  MeasuredPatchGridView* grid = nullptr;
  QLabel* info = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Both children are placed by hand because they overlap, which a box layout would not allow:
    // the grid fills the panel and the 22-pixel line lies over it.
    grid->setGeometry(rect());
    info->setGeometry(0, 0, width(), 22);
    info->raise();
  }
};

}  // namespace

MeasuredPatchGridWindowController& MeasuredPatchGridWindowController::shared() {
  // Never released: the panel lives until the application quits.
  static auto* controller = new MeasuredPatchGridWindowController();
  return *controller;
}

MeasuredPatchGridWindowController::MeasuredPatchGridWindowController() {
  auto* panel = new PatchPanel();
  panel->setObjectName("MeasuredPatchesPanel");
  panel->setWindowTitle("Measured Patches");
  panel->setMinimumSize(240, 260);
  gridView_ = new MeasuredPatchGridView(panel);
  infoLabel_ = new QLabel(panel);
  infoLabel_->setObjectName("infoLabel");
  QFont font = infoLabel_->font();
  font.setPointSizeF(11);
  infoLabel_->setFont(font);
  infoLabel_->setAlignment(Qt::AlignCenter);
  infoLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  infoLabel_->setStyleSheet("QLabel { background-color: rgba(0, 0, 0, 140); color: rgb(217, 217, 217); }");
  infoLabel_->setText("No measurements loaded");
  // Set before the panel is resized, since resizeEvent uses both pointers without a null check.
  panel->grid = gridView_;
  panel->info = infoLabel_;
  panel->resize(620, 620);
  // Qt holds back the resize event of a hidden widget until it is shown, so the children get their
  // first geometry here.
  gridView_->setGeometry(0, 0, 620, 620);
  infoLabel_->setGeometry(0, 0, 620, 22);
  auto* close = new QShortcut(QKeySequence::Close, panel);
  close->setContext(Qt::WindowShortcut);
  QObject::connect(close, &QShortcut::activated, panel, &QWidget::hide);
  window_ = panel;
}

void MeasuredPatchGridWindowController::show(const std::vector<shared::LocatedLabSample>& samples,
                                             const std::optional<std::string>& sourceName, const std::string& title,
                                             QWidget* owner) {
  // Transient, not a child: the panel outlives the window that showed it.
  if (QWidget* ownerWindow = owner ? owner->window() : nullptr) {
    window_->winId();  // makes both window handles
    ownerWindow->winId();
    window_->windowHandle()->setTransientParent(ownerWindow->windowHandle());
  }
  gridView_->grid.samples = samples;
  // Follows the assignment directly, so that the layout matches the new samples before the summary
  // is read and the view repaints.
  gridView_->rebuildLayout();
  // The readout may still describe a patch of the previous samples, so it is hidden until the
  // pointer finds a new one.
  gridView_->readout()->hide();
  gridView_->update();
  infoLabel_->setText(QString::fromStdString(patchGridInfoText(gridView_->summaryText(), sourceName)));
  window_->setWindowTitle(QString::fromStdString(patchGridTitle(title, sourceName)));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace app
