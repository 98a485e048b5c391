#include "VelinorApp/CurveFiles/ui/ProcessProfileAccessoryView.hpp"

#include "VelinorApp/CurveFiles/ProcessProfileSavePanel.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

ProcessProfileAccessoryView::ProcessProfileAccessoryView(bool checked, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  layout->setContentsMargins(20, 10, 20, 10);
  layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  checkBox_ = new QCheckBox(QString::fromUtf8(ProcessProfileSavePanel::checkBoxTitle), this);
  checkBox_->setObjectName("LeavePureWhiteUnprinted");
  checkBox_->setChecked(checked);
  auto* label = new QLabel(QString::fromUtf8(ProcessProfileSavePanel::explanation), this);
  label->setObjectName("LeavePureWhiteExplanation");
  label->setWordWrap(true);
  QFont small = label->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  label->setFont(small);
  // Wrapped at 440 points; the panel's grid does not ask labels for their
  // height at a width, so the height is fixed here.
  label->setFixedWidth(440);
  label->setMinimumHeight(label->heightForWidth(440));
  label->setForegroundRole(QPalette::PlaceholderText);  // the secondary label colour
  layout->addWidget(checkBox_, 0, Qt::AlignLeft);
  layout->addWidget(label, 0, Qt::AlignLeft);
  resize(sizeHint());
}

bool ProcessProfileAccessoryView::isChecked() const { return checkBox_->isChecked(); }

}  // namespace app
