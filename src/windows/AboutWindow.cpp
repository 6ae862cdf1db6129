#include "AboutWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/App.h"
#include "app/MainMenu.h"

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("About Korvel Control"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("Korvel Control ") + App::ShortVersion, this);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  MainMenu::AddMenuHandler(this, QStringLiteral("CloseWindow"), [this] {
    close();
    return false;
  });
}

void AboutWindow::closeEvent(QCloseEvent* event) {
  hide();
  if (App* app = theApp(); app && app->aboutWin == this) app->aboutWin = nullptr;
  deleteLater();
  event->accept();
}
