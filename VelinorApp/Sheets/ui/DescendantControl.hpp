#pragma once
#include <QAbstractButton>
#include <QWidget>

namespace app {

// Windows give their buttons an action name when they make them ("rotate:",
// "centerHorizontally:"), so set-up code can find a button by what it does.
void setControlAction(QAbstractButton* button, const char* action);

// The first button below the view, depth first in child order, whose action
// is that name; widgets that are not buttons never match.
QAbstractButton* descendantControl(const QWidget* view, const char* action);

}  // namespace app
