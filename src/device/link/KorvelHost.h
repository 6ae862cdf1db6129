#pragma once
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "platform/Dialogs.h"

class Korvel;
class KVControl;
class KVMenu;
class MenuContent;
class Tavi;

// Everything the device link and the device model ask of the rest of the
// program: the device list and toolbar, the registry and the selection, the
// cache folder, the panel and pages, the device's windows, the dialogs, the
// firmware engine and the Framepicker relay. The application installs its
// host once; a program that runs the link alone installs its own (or keeps
// the default, which does nothing and answers empty).
//
// The device's panel, pages and windows are held by the device (as guarded
// pointers of types the link never looks into); only the host acts on them.
class KorvelHost {
 public:
  KorvelHost() = default;
  virtual ~KorvelHost() = default;
  KorvelHost(const KorvelHost&) = delete;
  KorvelHost& operator=(const KorvelHost&) = delete;

  // ---- Device list, toolbar and menu bar -----------------------------------
  virtual void UpdateKVList() {}
  virtual void UpdateKVListItem(const std::shared_ptr<Korvel>&) {}
  virtual void RemoveKVListItem(const std::shared_ptr<Korvel>&) {}
  virtual void EnableToolItem(const QString&, bool) {}
  virtual void EnableMenuItem(const QString&, bool) {}
  // The caption of the screen-selection button and of its menu item.
  virtual void SetScreenSelectCaption(const QString&) {}

  // ---- Registry, selection, cache folder, version --------------------------
  virtual std::shared_ptr<Korvel> SelectedKV() { return nullptr; }
  virtual void RemoveKorvel(const std::shared_ptr<Korvel>&) {}
  virtual QString CacheFolder() { return QString(); }
  virtual QString ShortVersion() { return QString(); }
  virtual int NonReleaseVersion() { return 0; }

  // ---- The device's panel --------------------------------------------------
  // Makes the hidden panel (menuContainer) in the main window.
  virtual void MakePanel(Korvel&) {}
  // Deletes the panel at once.
  virtual void DeletePanel(Korvel&) {}
  // The panel builder and its one control step (the device's own names).
  virtual void BuildInterface(Korvel&) {}
  virtual void BuildInterfaceControl(Korvel&, qint64& /*x*/, qint64& /*y*/, qint64 /*menuIndex*/,
                                     qint64 /*controlNumber*/, qint64 /*controlPUI*/) {}
  // True when the panel's page stack is on screen.
  virtual bool PanelShowsPages(const Korvel&) { return false; }
  virtual void UpdatePanelDisplay(Korvel&) {}
  virtual void EnablePanel(Korvel&) {}
  // Shows or hides the panel and sets the toolbar's device items.
  virtual void Selected(Korvel&, bool) {}
  // Redraws every widget that shows the control.
  virtual void RefreshWidgets(KVControl&) {}

  // ---- A menu's page -------------------------------------------------------
  virtual QPointer<MenuContent> MakeMenuPage() { return {}; }
  virtual void DeleteMenuPage(QPointer<MenuContent>&) {}
  // Moves the page to top within its parent.
  virtual void MoveMenuPage(KVMenu&, int /*top*/) {}

  // ---- The device's windows ------------------------------------------------
  virtual void GetInfo(Korvel&) {}
  virtual void OpenConsole(Korvel&) {}
  virtual void OpenRenameWindow(Korvel&) {}
  virtual void GetUpdates(Korvel&) {}
  // Console text from the device.
  virtual void ConsoleText(Korvel&, const QByteArray&) {}
  // Closes the panel and both windows (the device closed).
  virtual void CloseWindows(Korvel&) {}
  // Lets go of the panel and both windows (the device object ends).
  virtual void ReleaseWindows(Korvel&) {}

  // ---- Dialogs -------------------------------------------------------------
  virtual void Beep() {}
  virtual QString MessageBox(const QString&, const QString&, const QStringList&, int, Dialogs::Icon) {
    return QString();
  }
  virtual QString OpenFile(const QString&, const QStringList&) { return QString(); }
  virtual QString SaveFile(const QString&, const QString&, const QStringList&, const QString&) { return QString(); }

  // ---- The firmware engine (ProgramFirmware) -------------------------------
  // The serial number of the device being updated; empty when none is.
  virtual QString ProgramSerialNumber() { return QString(); }
  // True while the engine waits for a bootloader device.
  virtual bool FirmwareWaitsForKBoot() { return false; }
  virtual void FirmwareManager(const std::shared_ptr<Korvel>&) {}
  virtual void InitUpgrade(const std::shared_ptr<Korvel>&, const QString&) {}
  virtual void KBootReady(const std::shared_ptr<Korvel>&) {}
  virtual void TargetReacquired(const std::shared_ptr<Korvel>&) {}
  virtual void LostCommunication() {}
  virtual void EraseAckReceived(const std::shared_ptr<Korvel>&) {}
  virtual void SRecAckReceived(const std::shared_ptr<Korvel>&, quint8) {}
  virtual void GoKernelAckReceived(const std::shared_ptr<Korvel>&) {}
  virtual void GoKBootAckReceived(const std::shared_ptr<Korvel>&) {}
  virtual void ResetAckReceived(const std::shared_ptr<Korvel>&) {}
  virtual void SetProgress(const QString&) {}

  // ---- The Framepicker relay (FramepickerIPC) ------------------------------
  // The device Framepicker edits, if any.
  virtual std::shared_ptr<Korvel> ActiveTavi() { return nullptr; }
  virtual void QuitSelectionHelperApp() {}
  // Adds a screen-selection device to the relay's list.
  virtual void RegisterTavi(const std::shared_ptr<Tavi>&) {}
  // Hands a control block to Framepicker; throws NilObjectException when it
  // is not connected.
  virtual void SendTaviMsg(const QByteArray&, bool /*framed*/) {}
  // Takes in what Framepicker sent since the last look, if anything.
  virtual void PollFramepicker() {}
  // The device's screen selection changed: its indicator redraws.
  virtual void SelectionStatusChanged(Tavi&) {}
};

// The installed host; a do-nothing one until a program installs its own.
KorvelHost& Host();
// Installs host (not owned; it must outlive every device), or the default for
// nullptr; gives the host installed before (nullptr for the default).
KorvelHost* SetKorvelHost(KorvelHost* host);
