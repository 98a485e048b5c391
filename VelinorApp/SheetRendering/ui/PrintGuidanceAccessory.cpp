/*
 * Builds a scrolling column of print guidance text as a widget. The constructor does all the work:
 * it copies the guidance, titles the window from productName(), then stacks the guidance labels, a
 * rule and the summary items. Qt's parent ownership frees the child widgets with the accessory.
 */
#include "VelinorApp/SheetRendering/ui/PrintGuidanceAccessory.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* wrappingLabel(const QString& text, double pointSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  // Plain text shows characters such as < and & literally; Qt would otherwise guess whether the
  // string is markup.
  label->setTextFormat(Qt::PlainText);
  label->setFixedWidth(380);  // its height then follows its text
  label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  return label;
}

}  // namespace

// Gathers three candidate names, the display name, the application name and the executable's file
// name, and leaves the choice to PrintGuidance::productName.
std::string PrintGuidanceAccessory::productName() {
  const QString process = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return PrintGuidance::productName(QGuiApplication::applicationDisplayName().toStdString(),
                                    QCoreApplication::applicationName().toStdString(), process.toStdString());
}

// Looks the widget up by object name, so the string must match the one the constructor sets.
QWidget* PrintGuidanceAccessory::content() const { return findChild<QWidget*>("guidanceContent"); }

PrintGuidanceAccessory::PrintGuidanceAccessory(const PrintGuidance& guidance, QWidget* parent)
    : QWidget(parent), guidance_(guidance) {
  setObjectName("PrintGuidanceAccessory");
  setWindowTitle(QString::fromStdString(guidance_.title(productName())));
  // The longer texts scroll inside the panel's tab.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the viewport's width and grow to the height its labels need.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName("guidanceContent");
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(14, 12, 14, 12);
  stack->setSpacing(6);
  for (const auto& line : guidance_.labels())
    stack->addWidget(wrappingLabel(QString::fromStdString(line.text), line.headline ? 12 : 11, line.headline, content));
  // Qt's print panel has no summary list: the summary closes the tab.
  auto* rule = new QFrame(content);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  stack->addWidget(rule);
  for (const auto& [name, description] : guidance_.summaryItems()) {
    auto* item = wrappingLabel(QString::fromStdString(name + ": " + description), 10, false, content);
    item->setObjectName("summary");
    stack->addWidget(item);
  }
  // The stretch takes spare height, which keeps the texts together at the top.
  stack->addStretch(1);
  // Labels of 380 plus side margins of 14 each need 408, so 410 holds them.
  content->setMinimumWidth(410);
  // The vertical bar's width is added because the horizontal bar is off: text hidden behind the
  // vertical bar could not be scrolled into view.
  setMinimumSize(410 + scroll->verticalScrollBar()->sizeHint().width(), 230);
}

}  // namespace app
