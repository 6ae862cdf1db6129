// The device-report fuzz target's seeds still carry a device through
// discovery to steady refresh and through a rename and a change: a change in
// the link that made them miss their moments would leave the fuzzer starting
// from nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "DeviceReportInput.h"
#include "core/MenuEnhancer.h"
#include "device/link/Korvel.h"
#include "support/LogCapture.h"

namespace {

TEST(DeviceReportSeeds, EverySeedReachesSteadyRefreshAndItsChanges) {
  const QDir corpus(QStringLiteral(KORVEL_DEVICE_REPORT_CORPUS));
  const QStringList seeds =
      corpus.entryList({QStringLiteral("*-conversation*"), QStringLiteral("*-steady*")}, QDir::Files);
  ASSERT_FALSE(seeds.isEmpty()) << corpus.path().toStdString();
  // The panels name their menus through the table, as after start-up.
  MenuEnhancer::Init(QString());
  const LogCapture quiet;
  for (const QString& seed : seeds) {
    SCOPED_TRACE(seed.toStdString());
    QFile file(corpus.filePath(seed));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto input =
        DeviceReportInput::decode(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    size_t menus = 0;
    QString name;
    const qint64 state = DeviceReportInput::replay(input, [&](Korvel& kv) {
      menus = kv.KVMenus.size();
      name = kv.name;
    });
    EXPECT_GT(menus, 0u);
    EXPECT_EQ(name, QStringLiteral("Fuzz Stage 1")) << "the rename was not confirmed";
    EXPECT_TRUE(state >= Korvel::kStateRefresh && state <= Korvel::kStateWaitTaviStatus) << state;
  }
}

}  // namespace
