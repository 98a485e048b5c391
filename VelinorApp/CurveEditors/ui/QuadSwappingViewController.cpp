/*
 * Builds the channel remapping window and keeps its rows, texts and graphs in step with the model.
 * A fixed set of rowCount rows is created once; showChannelRows then fills, shows or hides them to
 * suit the opened curve's ink list. A choice in a row goes to the model as a row number and pop-up
 * index, after which showModel redraws the whole window. Loading, migration, reset and save arrive
 * from the base class through the model hooks.
 */
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"

#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace app {

// The base only stores the reference to model_, which is not constructed yet. What reads the
// session waits for the body.
QuadSwappingViewController::QuadSwappingViewController(CurveFilesServices services, QWidget* parent)
    : QuadToolViewController(model_, parent),
      model_(services),
      originalText_(new QPlainTextEdit(this)),
      outputText_(new QPlainTextEdit(this)) {
  setObjectName(controllerIdentifier);
  for (QPlainTextEdit* view : {originalText_, outputText_}) {
    view->setReadOnly(true);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  }
  originalText_->setObjectName("originalQuadTextView");
  outputText_->setObjectName("outputQuadTextView");

  auto* rowsBox = new QWidget(this);
  auto* rowsLayout = new QVBoxLayout(rowsBox);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(2);
  for (int i = 0; i < rowCount; ++i) {
    const auto n = std::size_t(i);
    rows_[n] = new QWidget(rowsBox);
    rows_[n]->setObjectName(QString("ink%1StackView").arg(i));
    auto* row = new QHBoxLayout(rows_[n]);
    row->setContentsMargins(0, 0, 0, 0);
    numberLabels_[n] = new QLabel(rows_[n]);
    numberLabels_[n]->setObjectName(QString("ink%1Label").arg(i));
    numberLabels_[n]->setFixedWidth(48);
    nameLabels_[n] = new QLabel(rows_[n]);
    nameLabels_[n]->setObjectName(QString("ink%1ListName").arg(i));
    nameLabels_[n]->setFixedWidth(44);
    selections_[n] = new QComboBox(rows_[n]);
    selections_[n]->setObjectName(QString("ink%1OutputInkSelection").arg(i));
    selections_[n]->setMinimumWidth(90);
    row->addWidget(numberLabels_[n]);
    row->addWidget(nameLabels_[n]);
    row->addWidget(new QLabel("from", rows_[n]));
    row->addWidget(selections_[n], 1);
    rowsLayout->addWidget(rows_[n]);
    // The row number is captured by value because the loop variable is gone when the signal fires.
    // activated reports user choices only, so filling the pop-ups from code does not come back
    // here.
    connect(selections_[n], &QComboBox::activated, this, [this, i] { didSelectPopupItem(i); });
  }
  // The trailing stretch takes the spare height, so the visible rows stay packed at the top when
  // others are hidden.
  rowsLayout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(openButton());
  top->addWidget(quadFileName(), 1);
  layout->addLayout(top);
  layout->addWidget(dropView(), 3);
  layout->addWidget(optionsStackView());
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(rowsBox);
  bottom->addWidget(originalText_, 1);
  bottom->addWidget(outputText_, 1);
  layout->addLayout(bottom, 2);
  viewDidLoad();
  // No curve is open yet, so the rows start hidden and empty. showChannelRows brings back those it
  // needs after a load.
  for (int i = 0; i < rowCount; ++i) {
    const auto n = std::size_t(i);
    rows_[n]->setVisible(false);
    nameLabels_[n]->setText("");
    selections_[n]->clear();
    selections_[n]->setEnabled(false);
  }
}

void QuadSwappingViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, "", [] {
    return std::make_unique<QuadSwappingViewController>();
  });
}

// The index counts within popupItems, in the order showChannelRows added them. Everything is
// redrawn from the model, so the pop-up ends up showing the model's selection rather than just the
// click.
void QuadSwappingViewController::didSelectPopupItem(int row) {
  model_.selectSource(row, selections_[std::size_t(row)]->currentIndex());
  showModel();
}

void QuadSwappingViewController::showChannelRows() {
  const int names = int(model_.sourceInkList.size());
  for (int i = 0; i < rowCount; ++i) {
    const auto n = std::size_t(i);
    QComboBox* popup = selections_[n];
    // Clearing, filling and selecting would each emit currentIndexChanged; blocking lasts until
    // the end of this pass of the loop.
    const QSignalBlocker quiet(popup);
    popup->clear();
    for (const auto& item : model_.popupItems) popup->addItem(QString::fromStdString(item));
    popup->setEnabled(i < names);
    // selectedItems is read only for rows that have a source ink. With 4 names, rows 0 to 3 are
    // shown as Ink 1 to Ink 4 and the others stay hidden and disabled.
    if (i < names) popup->setCurrentIndex(model_.selectedItems[n]);
    rows_[n]->setVisible(i < names);
    numberLabels_[n]->setText(QString("Ink %1").arg(i + 1));
    nameLabels_[n]->setText(QString::fromStdString(model_.sourceName(i)));
  }
}

void QuadSwappingViewController::showModel() {
  originalText_->setPlainText(QString::fromStdString(model_.originalQuadText));
  outputText_->setPlainText(QString::fromStdString(model_.outputQuadText));
  selectPrinterModel();
  showChannelRows();
  refreshGraphs(originalGraph(), outputQuadGraph());
}

QuadSwappingViewController* QuadRemappingWindowLauncher::showWindow() {
  platform::WindowSpec spec;
  spec.scene = QuadSwappingViewController::sceneName;
  spec.contentSize = QSize(980, 760);
  spec.title = "Ink Channel Remapping";
  spec.frameAutosaveName = "VLNInkChannelRemappingWindow";
  return platform::WindowLauncher::show<QuadSwappingViewController>(spec);
}

}  // namespace app
