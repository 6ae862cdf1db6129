// Every device the program bundles (the simulated devices of the resource
// folder and the emulated devices of its emulator configuration) has a panel
// on which no control covers another and every control lies on its page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DeviceFixture.h"

namespace {

QStringList BundledDescriptions() {
  const QDir resources(QStringLiteral(KORVEL_TEST_RESOURCES));
  QStringList files;
  const QDir simFiles(resources.filePath(QStringLiteral("SimFiles")));
  for (const QString& name : simFiles.entryList({QStringLiteral("*.sim")}, QDir::Files, QDir::Name))
    files << simFiles.filePath(name);
  const QDir emulator(resources.filePath(QStringLiteral("emulator")));
  QFile config(emulator.filePath(QStringLiteral("devices.json")));
  if (config.open(QIODevice::ReadOnly))
    for (const QJsonValue& device : QJsonDocument::fromJson(config.readAll()).object()[QStringLiteral("devices")].toArray())
      files << emulator.filePath(device[QStringLiteral("description")].toString());
  return files;
}

// What the user sees of a control on its page: its frame, where a widget
// draws one smaller than the room it was given (the colour box).
QRect Footprint(const KVControlContainer* widget) {
  if (const auto* frame = widget->findChild<const QGroupBox*>(QStringLiteral("ControlBox"), Qt::FindDirectChildrenOnly))
    return QRect(widget->mapToParent(frame->pos()), frame->size());
  return widget->geometry();
}

QString Describe(const KVControlContainer* widget) {
  return QStringLiteral("control %1 (%2) at %3,%4 %5x%6")
      .arg(widget->controlNumber)
      .arg(QString::fromLatin1(widget->metaObject()->className()))
      .arg(Footprint(widget).x())
      .arg(Footprint(widget).y())
      .arg(Footprint(widget).width())
      .arg(Footprint(widget).height());
}

class BundledPanelsTest : public DeviceFixture {};

TEST_F(BundledPanelsTest, NoControlCoversAnotherOnAnyPage) {
  const QStringList files = BundledDescriptions();
  ASSERT_GE(files.size(), 6);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    releaseDevice(kv);
    kv = makeDevice();
    ASSERT_TRUE(kv->SimulatorLoad(file, false));
    kv->BuildInterface();
    ASSERT_FALSE(kv->KVMenus.empty());
    for (const auto& menu : kv->KVMenus) {
      SCOPED_TRACE(menu->menuName.toStdString());
      const QRect page(QPoint(0, 0), menu->content->size());
      const auto& widgets = menu->controlContainers;
      EXPECT_FALSE(widgets.empty());
      for (size_t i = 0; i < widgets.size(); ++i) {
        const KVControlContainer* one = widgets[i].data();
        ASSERT_NE(one, nullptr);
        EXPECT_TRUE(page.contains(Footprint(one))) << Describe(one).toStdString() << " runs off its page";
        for (size_t j = i + 1; j < widgets.size(); ++j) {
          const KVControlContainer* other = widgets[j].data();
          EXPECT_FALSE(Footprint(one).intersects(Footprint(other)))
              << Describe(one).toStdString() << " covers " << Describe(other).toStdString();
        }
      }
    }
  }
}

}  // namespace
