/*
 * Lays out checkable tool buttons in a row and puts them in an exclusive button group, where a
 * button's group id is its segment index. The methods that take an index look the button up by
 * that id, so an index without a button is ignored or answered with an empty or false default.
 */
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace app {

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), group_(new QButtonGroup(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  group_->setExclusive(true);
  // idClicked comes from clicks and not from setChecked, so setSelectedSegment does not emit
  // activated.
  connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
  setLabels(labels);
}

int SegmentedControl::segmentCount() const { return static_cast<int>(group_->buttons().size()); }

// Replaces the buttons, so the selection and any disabled state are lost and ids start at 0 again.
void SegmentedControl::setLabels(const QStringList& labels) {
  for (auto* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setText(labels[i]);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setObjectName(objectName() + QString::number(i));
    group_->addButton(b, i);
    layout_->addWidget(b);
  }
}

QString SegmentedControl::label(int segment) const {
  auto* b = button(segment);
  return b ? b->text() : QString();
}

int SegmentedControl::selectedSegment() const { return group_->checkedId(); }

void SegmentedControl::setSelectedSegment(int segment) {
  // The exclusive group unchecks the previous button when this one is checked.
  if (auto* b = button(segment)) {
    b->setChecked(true);
    return;
  }
  // Leaving no segment checked needs the group's exclusivity off for a moment.
  group_->setExclusive(false);
  for (auto* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
}

void SegmentedControl::setSegmentEnabled(int segment, bool enabled) {
  if (auto* b = button(segment)) b->setEnabled(enabled);
}

bool SegmentedControl::isSegmentEnabled(int segment) const {
  auto* b = button(segment);
  return b && b->isEnabled();
}

QToolButton* SegmentedControl::button(int segment) const {
  return qobject_cast<QToolButton*>(group_->button(segment));
}

}  // namespace app
