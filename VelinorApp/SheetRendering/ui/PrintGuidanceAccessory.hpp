#pragma once
// The print panel's guidance tab: which settings keep this sheet's print path
// intact. Built once from its guidance when made; text only.
#include <QString>
#include <QWidget>

#include "VelinorApp/SheetRendering/PrintGuidance.hpp"

namespace app {

class PrintGuidanceAccessory : public QWidget {
 public:
  explicit PrintGuidanceAccessory(const PrintGuidance& guidance, QWidget* parent = nullptr);
  const PrintGuidance& guidance() const { return guidance_; }
  // The product name, " · " and the mode's word; also the window title.
  QString title() const { return windowTitle(); }

  // The widget holding the texts, at its full height (the accessory scrolls it).
  QWidget* content() const;
  // The application's product name for titles.
  static std::string productName();

 private:
  PrintGuidance guidance_;
};

}  // namespace app
