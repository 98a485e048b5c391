/*
 * Lays out the printer-model migration window and copies its model's state to the screen. The base
 * class takes the user's actions and passes them to model_ through the model hooks. After a load,
 * a migration or a reset it calls showModel, which redraws the text, the pop-up and the graphs
 * from the model. registerScene and showWindow meet through the shared sceneName constant.
 */
#include "VelinorApp/CurveEditors/ui/QuadFilePrinterModelUpdaterViewController.hpp"

#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/WindowLauncher.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

// The base is constructed before model_, so at that point it can only bind the reference.
// viewDidLoad reads the session and therefore has to run in this body, once model_ exists.
QuadFilePrinterModelUpdaterViewController::QuadFilePrinterModelUpdaterViewController(CurveFilesServices services,
                                                                                     QWidget* parent)
    : QuadToolViewController(model_, parent), model_(services), quadTextView_(new QPlainTextEdit(this)) {
  setObjectName(controllerIdentifier);
  quadTextView_->setObjectName("quadTextView");
  quadTextView_->setReadOnly(true);
  quadTextView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(openButton());
  top->addWidget(quadFileName(), 1);
  layout->addLayout(top);
  layout->addWidget(dropView(), 3);
  layout->addWidget(optionsStackView());
  // Stretch 2 here against 3 for the drop view splits the spare height two to three.
  layout->addWidget(quadTextView_, 2);
  viewDidLoad();
}

void QuadFilePrinterModelUpdaterViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, controllerIdentifier, [] {
    return std::make_unique<QuadFilePrinterModelUpdaterViewController>();
  });
}

void QuadFilePrinterModelUpdaterViewController::showModel() {
  quadTextView_->setPlainText(QString::fromStdString(model_.quadText));
  selectPrinterModel();
  refreshGraphs(originalGraph(), outputQuadGraph());
}

QuadFilePrinterModelUpdaterViewController* QuadPrinterMigrationWindowLauncher::showWindow() {
  platform::WindowSpec spec;
  spec.scene = QuadFilePrinterModelUpdaterViewController::sceneName;
  spec.identifier = QuadFilePrinterModelUpdaterViewController::controllerIdentifier;
  spec.contentSize = QSize(900, 680);
  spec.title = "Printer Model Migration";
  spec.frameAutosaveName = "VLNPrinterModelMigrationWindow";
  return platform::WindowLauncher::show<QuadFilePrinterModelUpdaterViewController>(spec);
}

}  // namespace app
