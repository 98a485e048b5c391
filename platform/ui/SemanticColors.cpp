/*
 * Derives the drawing colours from the application palette, read again on each call so that a
 * theme change shows at the next lookup. A colour stored by a caller does not follow.
 */
#include "platform/ui/SemanticColors.hpp"

#include <QApplication>
#include <QPalette>

namespace platform {
namespace {

// Replaces the alpha rather than scaling it: a label colour already at 0.8 comes out at 0.5, not
// 0.4.
QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QPalette palette() { return QApplication::palette(); }

}  // namespace

// The Active group keeps the colour the same when the window loses focus.
QColor SemanticColors::accent() { return palette().color(QPalette::Active, QPalette::Highlight); }
QColor SemanticColors::label() { return palette().color(QPalette::Active, QPalette::WindowText); }
QColor SemanticColors::secondaryLabel() { return withAlpha(label(), 0.5); }
QColor SemanticColors::tertiaryLabel() { return withAlpha(label(), 0.26); }
QColor SemanticColors::quaternaryLabel() { return withAlpha(label(), 0.1); }
QColor SemanticColors::separator() { return withAlpha(label(), 0.1); }
QColor SemanticColors::windowBackground() { return palette().color(QPalette::Active, QPalette::Window); }
QColor SemanticColors::controlBackground() { return palette().color(QPalette::Active, QPalette::Base); }
QColor SemanticColors::textBackground() { return palette().color(QPalette::Active, QPalette::Base); }

}  // namespace platform
