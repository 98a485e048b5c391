/*
 * Tags buttons with an action name in a dynamic Qt property and finds them again by searching the
 * widget tree.
 */
#include "VelinorApp/Sheets/ui/DescendantControl.hpp"

#include <QVariant>

namespace app {

namespace {
const char* const actionProperty = "velinorAction";
}

void setControlAction(QAbstractButton* button, const char* action) {
  button->setProperty(actionProperty, QByteArray(action));
}

QAbstractButton* descendantControl(const QWidget* view, const char* action) {
  for (QObject* child : view->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && button->property(actionProperty).toByteArray() == QByteArray(action))
      return button;
    // Runs after the child's own test, so a parent wins over its descendants; a button with
    // another action is searched too.
    if (QAbstractButton* found = descendantControl(widget, action)) return found;
  }
  return nullptr;
}

}  // namespace app
