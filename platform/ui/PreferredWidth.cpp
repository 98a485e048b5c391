/*
 * Wraps a widget in a margin-free layout and replaces only the width of its size hint.
 */
#include "platform/ui/PreferredWidth.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace platform {

PreferredWidth::PreferredWidth(QWidget* content, int preferredWidth, QWidget* parent)
    : QWidget(parent), preferred_(preferredWidth) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  setSizePolicy(QSizePolicy::Preferred, content->sizePolicy().verticalPolicy());
}

QSize PreferredWidth::sizeHint() const {
  const QSize inner = QWidget::sizeHint();
  // The minimum wins: preferring 200 with a minimum of 240 gives 240.
  return {std::max(preferred_, minimumSizeHint().width()), inner.height()};
}

}  // namespace platform
