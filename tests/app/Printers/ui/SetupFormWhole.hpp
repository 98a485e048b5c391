#pragma once
// Both printer setup windows share one form: its hints wrap in full, Add
// Printer keeps its height and the window stays on its screen, with Details
// closed and open. The hints named must show text, or there is nothing to
// look at.

#include "platform/ui/TestHarness.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <initializer_list>

namespace printers_test {

inline void expectSetupFormWhole(QWidget* window, std::initializer_list<const char*> hints) {
  const auto whole = [&](const char* when) {
    for (const char* name : hints) {
      auto* label = window->findChild<QLabel*>(name);
      ASSERT_NE(label, nullptr) << name;
      ASSERT_TRUE(label->isVisible() && !label->text().isEmpty()) << name << " shows nothing " << when;
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << " " << when;
    }
    auto* create = window->findChild<QPushButton*>("createButton");
    ASSERT_NE(create, nullptr);
    EXPECT_GE(create->height(), create->sizeHint().height()) << when;
    EXPECT_GE(create->width(), create->minimumSizeHint().width()) << when;
    const QRect available = window->window()->screen()->availableGeometry();
    EXPECT_LE(window->window()->frameGeometry().height(), available.height()) << when;
  };
  platform::TestHarness::pump();
  whole("before Details");
  auto* details = window->findChild<QToolButton*>("detailsButton");
  ASSERT_NE(details, nullptr);
  details->click();
  platform::TestHarness::pump();
  EXPECT_TRUE(window->findChild<QPlainTextEdit*>("logView")->isVisible());
  whole("with Details open");
}

}  // namespace printers_test
