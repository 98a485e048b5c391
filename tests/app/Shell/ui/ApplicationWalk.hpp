#pragma once
// The application as a user meets it: launched as main() launches it, then
// every menu item of the menu bar and every button and pop-up item of each
// window that opens, breadth first. A fixture for tests that need every
// window as the application opens it; windowOpened() is told of each new
// kind of window when it first appears.
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MenuBarMirror.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/support/CupsRig.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace app::shell_walk {

using platform::TestHarness;
using Path = std::vector<QString>;

inline std::string join(const Path& path) {
  std::string text;
  for (const auto& part : path) text += (text.empty() ? "" : " ▸ ") + part.toStdString();
  return text;
}

// Items a walk does not choose: they end the application or close the window
// being walked, or place a test chart into the layout window (which Window ▸
// Print Layout… opens as well), whose full-size previews would make every
// later step of the walk a render.
inline bool skipped(const QString& title) {
  return title == "Quit" || title == "Close Window" || title == "Minimize" || title == "Load Test Chart";
}

class ApplicationWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MainMenu::shared().reset();
    platform::SceneRegistry::shared().removeAll();
    platform::setDefaultPresenters(&presenter_, &presenter_);
    // The desktop's programs are not started.
    platform::Workspace::setSeams({[](const std::vector<std::string>&) { return true; },
                                   [](const std::string&, const std::vector<std::string>&) { return true; }});
    launchApplication();
    main_ = std::make_unique<MainWindow>();
    main_->show();
    // Dialogs that bypass the presenters (a print panel) and pop-up menus are dismissed.
    dismisser_.setInterval(20);
    QObject::connect(&dismisser_, &QTimer::timeout, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (QDialog* dialog = TestHarness::visibleDialog()) dialog->reject();
    });
    dismisser_.start();
  }

  void TearDown() override {
    dismisser_.stop();
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != main_.get() && qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(top);
    for (const auto& window : windows) delete window.data();
    main_.reset();
    TestHarness::pump();
    platform::setDefaultPresenters(nullptr, nullptr);
    platform::Workspace::resetSeams();
    platform::MainMenu::shared().reset();
    platform::SceneRegistry::shared().removeAll();
  }

  // One user step: what it opened and what it answered (alert messages,
  // panel titles and proposed names) are noted under its road.
  void step(const std::string& road, const std::function<void()>& act) {
    const std::size_t alerts = presenter_.alertsShown().size(), panels = presenter_.panelsShown().size();
    const auto start = std::chrono::steady_clock::now();
    act();
    for (int i = 0; i < 3; ++i) TestHarness::pump();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (took.count() > 500) std::cout << "slow step (" << took.count() << " ms): " << road << "\n";
    const auto shownAlerts = presenter_.alertsShown();
    for (std::size_t i = alerts; i < shownAlerts.size(); ++i) answers_[shownAlerts[i].messageText].insert(road);
    const auto shownPanels = presenter_.panelsShown();
    for (std::size_t i = panels; i < shownPanels.size(); ++i) {
      answers_[shownPanels[i].title].insert(road);
      answers_[shownPanels[i].suggestedName].insert(road);
    }
    discover(road);
  }

  // Scenes now on screen, as windows or inside them; each new kind of window
  // is queued for its own walk.
  void discover(const std::string& road) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window == main_.get() || qobject_cast<QDialog*>(window)) continue;
      std::vector<QWidget*> parts{window};
      for (QWidget* child : window->findChildren<QWidget*>()) parts.push_back(child);
      std::string windowScene;
      for (QWidget* part : parts) {
        const std::string scene = platform::SceneRegistry::sceneOf(part);
        if (scene.empty()) continue;
        if (windowScene.empty()) windowScene = scene;
        reached_.try_emplace(scene, road);
      }
      const std::string kind = windowScene + "|" + window->windowTitle().toStdString();
      if (!walked_.insert(kind).second) continue;
      queue_.push_back({window, road});
      keepScreenshot(window, window->windowTitle().toStdString());
      windowOpened(window, road);
    }
  }

  // A new kind of window, as it first appeared.
  virtual void windowOpened(QWidget* /*window*/, const std::string& /*road*/) {}

  // With VELINOR_KEEP_SCREENSHOTS set, each kind of window as the walk first met it.
  void keepScreenshot(QWidget* widget, std::string name) {
    const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS");
    if (!folder) return;
    for (auto& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    TestHarness::saveScreenshot(widget, std::filesystem::path(folder) /
                                            ("reach-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                                             std::to_string(++screenshots_) + "-" + name + ".png"));
  }

  std::vector<QPointer<QAbstractButton>> buttons(QWidget* window) const {
    std::vector<QPointer<QAbstractButton>> found;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      // Check boxes and segments switch a mode; they open nothing.
      if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) continue;
      if (b->parentWidget() && b->parentWidget()->inherits("app::SegmentedControl")) continue;
      // The menu bar's overflow button pops the menus the walk chooses from anyway.
      if (qobject_cast<QMenuBar*>(b->parentWidget())) continue;
      if (b->isVisible() && b->isEnabled()) found.emplace_back(b);
    }
    return found;
  }

  static QString label(QAbstractButton* b) {
    if (!b->text().isEmpty()) return b->text();
    if (!b->toolTip().isEmpty()) return b->toolTip();
    return b->objectName();
  }

  void clickAll(const std::string& road, const std::vector<QPointer<QAbstractButton>>& list) {
    for (const auto& b : list)
      if (b && b->isVisible() && b->isEnabled()) step(road + " ▸ " + label(b).toStdString(), [&] { b->click(); });
  }

  // The leaf items of a menu bar, each by its titles.
  static void leaves(const QList<QAction*>& actions, const Path& prefix, std::vector<Path>& out) {
    for (QAction* action : actions) {
      if (action->isSeparator() || skipped(action->text())) continue;
      Path path = prefix;
      path.push_back(action->text());
      if (QMenu* menu = action->menu()) {
        platform::MenuBarMirror::prepareToShow(menu);
        leaves(menu->actions(), path, out);
      } else {
        out.push_back(path);
      }
    }
  }

  // Chooses the items of a menu bar; only those `wanted` says yes to.
  void walkMenuBar(QMenuBar* bar, const std::function<bool(const Path&, bool enabled)>& wanted) {
    std::vector<Path> paths;
    leaves(bar->actions(), {}, paths);
    for (const auto& path : paths) {
      QAction* action = TestHarness::menuAction(bar, path);
      if (!action || !wanted(path, action->isEnabled()) || !action->isEnabled()) continue;
      step(join(path), [&] { action->trigger(); });
    }
  }

  void walkWindow(QPointer<QWidget> window, const std::string& road) {
    if (!window) return;
    window->raise();
    window->activateWindow();
    clickAll(road, buttons(window));
    if (!window) return;
    // Each pop-up's items, and the buttons an item reveals.
    for (QPointer<QComboBox> combo : window->findChildren<QComboBox*>()) {
      if (!window || !combo || !combo->isVisible() || !combo->isEnabled() || combo->isEditable() || combo->count() > 12)
        continue;
      for (int i = 0; combo && i < combo->count(); ++i) {
        const auto before = buttons(window);
        const std::string itemRoad = road + " ▸ " + combo->itemText(i).toStdString();
        step(itemRoad, [&] {
          combo->setCurrentIndex(i);
          emit combo->activated(i);
        });
        if (!window) return;
        std::vector<QPointer<QAbstractButton>> revealed;
        for (const auto& b : buttons(window))
          if (std::find(before.begin(), before.end(), b) == before.end()) revealed.push_back(b);
        clickAll(itemRoad, revealed);
      }
    }
    // The menu items this window enables that the bare application does not.
    if (!window) return;
    if (auto* scene = qobject_cast<platform::SceneWindow*>(window.data()))
      walkMenuBar(scene->menuBar(), [&](const Path& path, bool) { return disabledAtLaunch_.count(path) != 0; });
  }

  void walk() {
    walkMenuBar(main_->menuBar(), [&](const Path& path, bool enabled) {
      if (!enabled) disabledAtLaunch_.insert(path);
      return true;
    });
    while (!queue_.empty()) {
      auto [window, road] = queue_.front();
      queue_.pop_front();
      walkWindow(window, road);
    }
  }

  // Printer searches and queue lists go to a private print server.
  testsupport::CupsRig rig_;
  platform::ScriptedPresenter presenter_;
  std::unique_ptr<MainWindow> main_;
  QTimer dismisser_;
  std::map<std::string, std::string> reached_;
  std::map<std::string, std::set<std::string>> answers_;
  std::set<std::string> walked_;
  int screenshots_ = 0;
  std::set<Path> disabledAtLaunch_;
  std::deque<std::pair<QPointer<QWidget>, std::string>> queue_;
};

}  // namespace app::shell_walk
