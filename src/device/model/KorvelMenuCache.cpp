// The menu cache: one description file per kind of device (model number,
// software version, hardware version) in the application's cache folder. The
// file's name (Korvel::MenuCacheFileName) belongs to the link, which tests for it.
#include <QFile>

#include "DescriptionFile.h"
#include "DescriptionJson.h"
#include "JsonFields.h"
#include "KVControl.h"
#include "KVMenu.h"
#include "core/HalvCore.h"
#include "core/JsonRead.h"
#include "device/link/Korvel.h"
#include "device/link/KorvelHost.h"

using KorvelJson::Json;

namespace DescriptionFile {

bool write(const Korvel& device, const QString& path) {
  Json description = device.JSON();
  description["app-version"] = KorvelJson::toJsonText(Host().ShortVersion());
  const std::string text = description.dump(-1, ' ', false, Json::error_handler_t::replace);

  QString error;
  if (!HalvCore::WriteFileWhole(path, QByteArray::fromStdString(text), &error)) {
    HalvCore::Log(3, QStringLiteral("MenuCacheWrite(): Can't write ") + path + QStringLiteral(": ") + error);
    return false;
  }
  return true;
}

}  // namespace DescriptionFile

bool Korvel::MenuCacheWrite(const QString& file) {
  if (file.isEmpty()) {
    HalvCore::Log(3, QStringLiteral("MenuCacheWrite(): No file."));
    return false;
  }
  return DescriptionFile::write(*this, file);
}

bool Korvel::MenuCacheRead(const QString& file, bool simulatedDevice) {
  simulated = simulatedDevice;
  // A real device's header came from the device; a broken cache must not replace it.
  const QString reportedModelNumber = modelNumber;
  const QString reportedModelName = modelName;

  // Why the file gives no description; empty when it was read.
  QString failure;
  {
    QFile input(file);
    if (file.isEmpty() || !input.open(QIODevice::ReadOnly)) {
      failure = QStringLiteral("MenuCacheRead(): Can't open ") + file + QStringLiteral(": ") + input.errorString();
    } else if (input.size() > DescriptionFile::kMaxBytes) {
      failure = QStringLiteral("MenuCacheRead(): Too large: ") + file;
    } else {
      const QByteArray bytes = input.readAll();
      input.close();
      QString problem;
      const Json description = JsonRead::Parse<Json>(bytes, &problem);
      if (description.is_discarded())
        failure = QStringLiteral("MenuCacheRead(): Not a JSON text: ") + file + QStringLiteral(" (") + problem +
                  QLatin1Char(')');
      else if (!ReadDeviceDescription(*this, description, &failure) && failure.isEmpty())
        failure = QStringLiteral("MenuCacheRead(): Description not taken: ") + file;
    }
  }
  // A description without menus is still the device's whole description.
  if (failure.isEmpty()) return true;

  // A cache that failed once fails at every connection of its kind of
  // device, so it goes before anything else can stumble over it; a
  // simulator file is the user's own and stays.
  if (!simulatedDevice && !file.isEmpty()) QFile::remove(file);
  HalvCore::Log(3, failure);
  if (simulatedDevice) return false;

  HalvCore::Log(3, QStringLiteral("MenuCacheRead(): Menu cache ") + file +
                       QStringLiteral(" unusable; deleted, discovering the device."));
  KVMenus.clear();
  KVControls.fill(nullptr);
  modelNumber = reportedModelNumber;
  modelName = reportedModelName;
  korvelStatus = kStatusAlive;
  commControlState = kStateAskMenuCount;
  return false;
}
