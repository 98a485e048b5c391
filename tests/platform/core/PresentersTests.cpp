/*
 * Tests the presenter that stands in for real dialogs by replaying scripted answers. Alert and
 * panel answers are queued first, then each runModal call takes the next one of its kind and
 * records the request it was given. Requests that do not fit the script land in unexpected, which
 * a test can check at the end. The last test covers the process-wide default presenters, which
 * have to be installed before use.
 */
#include "platform/core/Presenters.hpp"

#include <gtest/gtest.h>

#include "platform/core/Error.hpp"

TEST(ScriptedPresenter, AnswersInOrderAndRecordsWhatWasShown) {
  platform::ScriptedPresenter presenter;
  // An answer names its button by title; the result is that button's position in the request, so
  // "Replace" gives 1 in {"Cancel", "Replace"}.
  presenter.answerAlert("Replace", true);
  presenter.answerAlert("Rename", false, {"New name"});
  presenter.answerPanel({"/home/u/a.quad"});
  presenter.cancelPanel();

  platform::AlertRequest replace{"Replace the file?", "It exists.", platform::AlertStyle::informational,
                                 {"Cancel", "Replace"}, std::string("Do not ask again"), false, {}};
  auto answer = presenter.runModal(replace);
  EXPECT_EQ(answer.buttonIndex, 1u);
  EXPECT_TRUE(answer.checkBoxOn);
  platform::AlertRequest rename;
  rename.messageText = "Rename Component";
  rename.buttons = {"Rename", "Cancel"};
  rename.textFields = {{"Name", "Old"}};
  answer = presenter.runModal(rename);
  EXPECT_EQ(answer.buttonIndex, 0u);
  EXPECT_EQ(answer.textFieldValues, (std::vector<std::string>{"New name"}));

  platform::FilePanelRequest open;
  open.title = "Open Curve";
  open.allowedTypes = {"quad"};
  const auto opened = presenter.runModal(open);
  EXPECT_TRUE(opened.confirmed);
  EXPECT_EQ(opened.paths, (std::vector<std::filesystem::path>{"/home/u/a.quad"}));
  // The second panel takes the scripted cancellation.
  EXPECT_FALSE(presenter.runModal(open).confirmed);

  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Replace the file?");
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, (std::vector<std::string>{"quad"}));
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST(ScriptedPresenter, UnscriptedOrWrongAnswersAreNotedNotHidden) {
  platform::ScriptedPresenter presenter;
  platform::AlertRequest failure{"Could Not Build Report", "", platform::AlertStyle::warning, {}, {}, false, {}};
  EXPECT_EQ(failure.shownButtons(), (std::vector<std::string>{"OK"}));
  EXPECT_EQ(presenter.runModal(failure).buttonIndex, 0u);
  presenter.answerAlert("Delete");
  presenter.runModal(failure);
  EXPECT_EQ(presenter.runModal(platform::FilePanelRequest{}).confirmed, false);
  // Three mismatches: an alert with no answer, a "Delete" answer to an alert lacking that button,
  // and a panel with no answer.
  EXPECT_EQ(presenter.unexpected().size(), 3u);
}

TEST(Presenters, DefaultsMustBeInstalled) {
  platform::setDefaultPresenters(nullptr, nullptr);
  EXPECT_THROW(platform::defaultAlertPresenter(), platform::Error);
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  EXPECT_EQ(&platform::defaultAlertPresenter(), static_cast<platform::AlertPresenter*>(&presenter));
  // Cleared while the local presenter still exists, so that no later test reaches a dead object.
  platform::setDefaultPresenters(nullptr, nullptr);
}
