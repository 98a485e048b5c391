#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace app {

SegmentedControl::SegmentedControl(const std::vector<QString>& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto* button = new QToolButton(this);
    button->setText(titles[i]);
    button->setCheckable(true);
    button->setObjectName(QString("segment%1").arg(i));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    group_->addButton(button, static_cast<int>(i));
    layout->addWidget(button);
    buttons_.push_back(button);
  }
  if (!buttons_.empty()) buttons_.front()->setChecked(true);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
    if (onChange) onChange(id);
  });
}

int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int index) {
  if (auto* button = segment(index)) button->setChecked(true);
}

void SegmentedControl::setSegmentEnabled(int index, bool enabled) {
  if (auto* button = segment(index)) button->setEnabled(enabled);
}

bool SegmentedControl::isSegmentEnabled(int index) const {
  auto* button = segment(index);
  return button && button->isEnabled();
}

QToolButton* SegmentedControl::segment(int index) const {
  if (index < 0 || index >= segmentCount()) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

}  // namespace app
