// A printer model reads the same in every window: the application is walked
// as a user meets it and every pop-up item that names a printer model group
// is gathered with the windows that show it.
#include "tests/app/Shell/ui/ApplicationWalk.hpp"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace app {
namespace {

class PrinterModelTitles : public shell_walk::ApplicationWalk {
 protected:
  void windowOpened(QWidget* window, const std::string& /*road*/) override { gather(window); }

  void gather(QWidget* window) {
    for (QComboBox* popup : window->findChildren<QComboBox*>())
      for (int i = 0; i < popup->count(); ++i) {
        const std::string text = popup->itemText(i).toStdString();
        std::string group = text;
        std::replace(group.begin(), group.end(), '/', '-');
        if (groups_.count(group)) shown_[group][text].insert(window->windowTitle().toStdString());
      }
  }

  // The groups of several models, which can be written with "/" or "-".
  const std::set<std::string> groups_{"1400-1430", "P600-P800", "P700-P900", "P4000-P6000-P8000",
                                      "P5000-P7000-P9000"};
  // Group, then each spelling shown, then the windows that show it.
  std::map<std::string, std::map<std::string, std::set<std::string>>> shown_;
};

TEST_F(PrinterModelTitles, EachModelReadsTheSameInEveryWindow) {
  walk();
  // Pop-ups a choice refilled, as they are now.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) gather(top);

  std::set<std::string> windows;
  for (const auto& [group, spellings] : shown_)
    for (const auto& [text, where] : spellings) windows.insert(where.begin(), where.end());
  for (const char* title : {"Custom Curve Creation", "Printer Model Migration", "Ink Channel Remapping",
                            "Starter Curve Setup"})
    EXPECT_TRUE(windows.count(title)) << title << " shows no printer model";

  EXPECT_EQ(shown_.size(), groups_.size());
  for (const auto& [group, spellings] : shown_) {
    std::string report;
    for (const auto& [text, where] : spellings) {
      report += "\n  \"" + text + "\" in";
      for (const auto& window : where) report += " " + window + ";";
    }
    EXPECT_EQ(spellings.size(), 1u) << group << " reads differently:" << report;
    EXPECT_EQ(spellings.begin()->first.find('-'), std::string::npos) << group << " is shown as " << report;
  }
}

}  // namespace
}  // namespace app
