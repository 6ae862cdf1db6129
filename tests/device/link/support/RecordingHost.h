#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "device/link/KorvelHost.h"

// The host of the link tests that run without the application: it writes
// down every call the link makes outward, one line each ("RemoveKorvel Unit A",
// "EnableToolItem Info 0"), and answers with what the test set.
class RecordingHost final : public KorvelHost {
 public:
  QStringList calls;

  QString cacheFolder;
  QString programSerialNumber;
  bool waitsForKBoot = false;
  std::shared_ptr<Korvel> selected;
  std::shared_ptr<Korvel> activeTavi;

  // The lines that begin with the operation's name.
  QStringList callsOf(const QString& operation) const;
  void clear();

  void UpdateKVList() override;
  void UpdateKVListItem(const std::shared_ptr<Korvel>& device) override;
  void RemoveKVListItem(const std::shared_ptr<Korvel>& device) override;
  void EnableToolItem(const QString& name, bool enabled) override;
  void EnableMenuItem(const QString& name, bool enabled) override;
  void SetScreenSelectCaption(const QString& caption) override;

  std::shared_ptr<Korvel> SelectedKV() override { return selected; }
  void RemoveKorvel(const std::shared_ptr<Korvel>& device) override;
  QString CacheFolder() override { return cacheFolder; }
  QString ShortVersion() override { return QStringLiteral("test"); }

  void MakePanel(Korvel& device) override;
  void DeletePanel(Korvel& device) override;
  void BuildInterface(Korvel& device) override;
  void Selected(Korvel& device, bool selected) override;
  void EnablePanel(Korvel& device) override;
  void CloseWindows(Korvel& device) override;
  void ConsoleText(Korvel& device, const QByteArray& message) override;

  QString ProgramSerialNumber() override { return programSerialNumber; }
  bool FirmwareWaitsForKBoot() override { return waitsForKBoot; }
  void FirmwareManager(const std::shared_ptr<Korvel>& device) override;
  void KBootReady(const std::shared_ptr<Korvel>& device) override;
  void TargetReacquired(const std::shared_ptr<Korvel>& device) override;
  void LostCommunication() override;
  void SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code) override;
  void GoKernelAckReceived(const std::shared_ptr<Korvel>& device) override;

  std::shared_ptr<Korvel> ActiveTavi() override { return activeTavi; }
  void QuitSelectionHelperApp() override;
  void RegisterTavi(const std::shared_ptr<Tavi>& tavi) override;
  void SendTaviMsg(const QByteArray& block, bool framed) override;

 private:
  void record(const QString& line) { calls.append(line); }
};

// The process's recording host, installed as the link's host on every call.
RecordingHost& recordingHost();
