/*
 * Implements the KorvelHost interface for the application, so that code holding only that
 * interface can reach windows, dialogs and the firmware engine. The calls fall into groups: lists
 * and menus, the registry, panels, menu pages, device windows, dialogs, firmware and the
 * Framepicker relay. A device's panel begins with MakePanel, which fills the pointer that the
 * other panel calls look at.
 */
#pragma once
#include "device/link/KorvelHost.h"

// The application's side of the device link: each operation forwards to the
// application object, its main window, the device's panel and windows, the
// dialogs, the firmware engine or the Framepicker relay, as the link did
// before it had a host. It holds nothing, so one instance serves the whole
// run, with or without an application object.
class AppKorvelHost final : public KorvelHost {
 public:
  // The one instance, installed as the link's host (again) on every call.
  static AppKorvelHost& Install();

  // The list and toolbar calls do nothing while there is no main window.
  void UpdateKVList() override;
  void UpdateKVListItem(const std::shared_ptr<Korvel>& device) override;
  void RemoveKVListItem(const std::shared_ptr<Korvel>& device) override;
  void EnableToolItem(const QString& name, bool enabled) override;
  void EnableMenuItem(const QString& name, bool enabled) override;
  void SetScreenSelectCaption(const QString& caption) override;

  // Null without an application object, so check the result before use.
  std::shared_ptr<Korvel> SelectedKV() override;
  void RemoveKorvel(const std::shared_ptr<Korvel>& device) override;
  QString CacheFolder() override;
  QString ShortVersion() override;
  int NonReleaseVersion() override;

  // The device must already be owned by a shared_ptr.
  void MakePanel(Korvel& device) override;
  void DeletePanel(Korvel& device) override;
  void BuildInterface(Korvel& device) override;
  void BuildInterfaceControl(Korvel& device, qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber,
                             qint64 controlPUI) override;
  // False, not an error, for a device that has no panel.
  bool PanelShowsPages(const Korvel& device) override;
  void UpdatePanelDisplay(Korvel& device) override;
  void EnablePanel(Korvel& device) override;
  void Selected(Korvel& device, bool selected) override;
  void RefreshWidgets(KVControl& control) override;

  // Ownership passes to the caller, as the returned QPointer does not delete the page.
  QPointer<MenuContent> MakeMenuPage() override;
  void DeleteMenuPage(QPointer<MenuContent>& page) override;
  void MoveMenuPage(KVMenu& menu, int top) override;

  void GetInfo(Korvel& device) override;
  void OpenConsole(Korvel& device) override;
  void OpenRenameWindow(Korvel& device) override;
  void GetUpdates(Korvel& device) override;
  void ConsoleText(Korvel& device, const QByteArray& message) override;
  void CloseWindows(Korvel& device) override;
  // Deletion is deferred to the event loop, whereas DeletePanel acts immediately.
  void ReleaseWindows(Korvel& device) override;

  void Beep() override;
  // The dialog calls return what Dialogs gives back, unchanged.
  QString MessageBox(const QString& title, const QString& text, const QStringList& buttons, int defaultButton,
                     Dialogs::Icon icon) override;
  QString OpenFile(const QString& title, const QStringList& nameFilters) override;
  QString SaveFile(const QString& title, const QString& suggestedName, const QStringList& nameFilters,
                   const QString& prompt) override;

  QString ProgramSerialNumber() override;
  bool FirmwareWaitsForKBoot() override;
  void FirmwareManager(const std::shared_ptr<Korvel>& device) override;
  void InitUpgrade(const std::shared_ptr<Korvel>& device, const QString& softwareFile) override;
  void KBootReady(const std::shared_ptr<Korvel>& device) override;
  void TargetReacquired(const std::shared_ptr<Korvel>& device) override;
  // Takes no device, because the engine keeps its state for the whole program.
  void LostCommunication() override;
  void EraseAckReceived(const std::shared_ptr<Korvel>& device) override;
  void SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code) override;
  void GoKernelAckReceived(const std::shared_ptr<Korvel>& device) override;
  void GoKBootAckReceived(const std::shared_ptr<Korvel>& device) override;
  void ResetAckReceived(const std::shared_ptr<Korvel>& device) override;
  void SetProgress(const QString& text) override;

  // May be null; hold the result for as long as the device is used.
  std::shared_ptr<Korvel> ActiveTavi() override;
  void QuitSelectionHelperApp() override;
  void RegisterTavi(const std::shared_ptr<Tavi>& tavi) override;
  void SendTaviMsg(const QByteArray& block, bool framed) override;
  void PollFramepicker() override;
  void SelectionStatusChanged(Tavi& tavi) override;

 private:
  // Private, so Install is the only way to obtain an instance.
  AppKorvelHost() = default;
};
