// The menu cache: one description file per kind of device (model number,
// software version, hardware version) in the application's cache folder. The
// file's name (Korvel::MenuCacheFileName) belongs to the link, which tests for it.
#include <QFile>
#include <QSaveFile>

#include "DescriptionFile.h"
#include "DescriptionJson.h"
#include "JsonFields.h"
#include "KVControl.h"
#include "KVMenu.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"

using KorvelJson::Json;

namespace DescriptionFile {

bool write(const Korvel& device, const QString& path) {
  Json description = device.JSON();
  description["app-version"] = KorvelJson::toJsonText(App::ShortVersion);
  const std::string text = description.dump(-1, ' ', false, Json::error_handler_t::replace);

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !file.commit()) {
    HalvCore::Log(3, QStringLiteral("MenuCacheWrite(): Can't write ") + path + QStringLiteral(": ") +
                         file.errorString());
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

  bool taken = false;
  QFile input(file);
  if (file.isEmpty() || !input.open(QIODevice::ReadOnly)) {
    HalvCore::Log(3, QStringLiteral("MenuCacheRead(): Can't open ") + file + QStringLiteral(": ") +
                         input.errorString());
  } else if (input.size() > DescriptionFile::kMaxBytes) {
    HalvCore::Log(3, QStringLiteral("MenuCacheRead(): Too large: ") + file);
  } else {
    const QByteArray bytes = input.readAll();
    const Json description = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (description.is_discarded()) {
      HalvCore::Log(3, QStringLiteral("MenuCacheRead(): Not a JSON text: ") + file);
    } else {
      taken = ReadDeviceDescription(*this, description);
    }
  }
  input.close();
  if (simulatedDevice) return taken;

  if (taken && !KVMenus.empty()) return true;
  // A cache that cannot give this device a panel would be read again at every
  // connection; drop it and learn the description from the device instead.
  HalvCore::Log(3, QStringLiteral("MenuCacheRead(): Menu cache ") + file +
                       QStringLiteral(" unusable; deleted, discovering the device."));
  if (!file.isEmpty()) QFile::remove(file);
  KVMenus.clear();
  KVControls.fill(nullptr);
  modelNumber = reportedModelNumber;
  modelName = reportedModelName;
  korvelStatus = kStatusAlive;
  commControlState = kStateAskMenuCount;
  return false;
}
