#pragma once
// Choosing in Qt's print panel as a user does: the printer properties'
// option page lists one combo box per driver option under its PPD title.

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>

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

}  // namespace testsupport
