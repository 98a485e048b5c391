#pragma once
// Choosing in Qt's print panel as a user does: the printer properties'
// option page lists one combo box per driver option under its PPD title.

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>
#include <vector>

#include "platform/ui/TestHarness.hpp"

namespace testsupport {

// The combo box of the driver option titled label, or null.
inline QComboBox* driverOption(QDialog* properties, const QString& label) {
  auto* page = properties->findChild<QWidget*>("cupsPropertiesPage");
  if (!page) return nullptr;
  for (auto* form : page->findChildren<QFormLayout*>())
    for (int row = 0; row < form->rowCount(); ++row) {
      auto* name = form->itemAt(row, QFormLayout::LabelRole);
      auto* field = form->itemAt(row, QFormLayout::FieldRole);
      auto* text = name ? qobject_cast<QLabel*>(name->widget()) : nullptr;
      if (text && field && field->widget() && text->text().startsWith(label))
        return field->widget()->findChild<QComboBox*>();
    }
  return nullptr;
}

// Opens the shown print panel's Properties, picks each driver option's
// choice by its title, and confirms them. True when every choice was made.
inline bool chooseDriverOptions(QDialog* panel, const std::vector<std::pair<QString, QString>>& choices) {
  bool chosen = false;
  platform::TestHarness::answerNextDialog([&](QDialog* properties) {
    chosen = true;
    for (const auto& [option, choice] : choices) {
      QComboBox* box = driverOption(properties, option);
      const int index = box ? box->findText(choice) : -1;
      if (index < 0) chosen = false;
      else box->setCurrentIndex(index);
    }
    properties->accept();
  });
  auto* button = panel->findChild<QPushButton*>("properties");
  if (!button) return false;
  button->click();
  platform::TestHarness::pump();
  return chosen;
}

}  // namespace testsupport
