// Settings files: a file the user picks, through Korvel::SettingsLoad on a
// described device, as the Load Settings command runs it. The device is the
// one the bundled test settings file was saved from.
#include <QDir>
#include <QFile>
#include <memory>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "device/link/Korvel.h"
#include "platform/Dialogs.h"

namespace {
const nlohmann::ordered_json& description() {
  static const nlohmann::ordered_json parsed = [] {
    QFile file(QDir(QStringLiteral(KORVEL_FUZZ_TEST_DATA)).filePath(QStringLiteral("model/X1_2.1_B.cached.json")));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    auto json = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded()) qFatal("settings_file: the device description is unreadable");
    return json;
  }();
  return parsed;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::writeInput(QStringLiteral("Fuzz saved settings.mcf"), data, size);
  {
    auto kv = std::make_shared<Korvel>();
    kv->SetJSON(description());
    kv->name = QStringLiteral("R\u00e9gie A");
    kv->swVersion = QStringLiteral("2.1");
    kv->commControlState = Korvel::kStateRefresh;
    // The file dialog gives the file; a different software version is loaded anyway.
    fuzz::dialogs().addAnswer(path);
    fuzz::dialogs().addAnswer(QStringLiteral("Yes"));
    kv->SettingsLoad();
  }
  fuzz::settle();
  return 0;
}
