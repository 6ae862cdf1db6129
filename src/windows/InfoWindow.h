#pragma once
#include <QPointer>
#include <memory>

#include "SecondaryWindow.h"

class Korvel;
class KVTextField;
class QGroupBox;
class QLabel;

// The identity of one device: its texts, USB product id, whether this program
// can update it, and the co-processor's texts. Every field is read-only and
// refilled from the device each time the window comes to the front. The
// device makes it once (Korvel::GetInfo); closing it only hides it.
class InfoWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 428;
  // The co-processor group's top edge: the window's height without the group.
  static constexpr int kHeightWithoutCoProcessor = 272;

  InfoWindow();

  // The device shown; set once by the device, right after it made the window.
  std::shared_ptr<Korvel> Owner() const { return mOwner; }
  void SetOwner(const std::shared_ptr<Korvel>& owner) { mOwner = owner; }

  KVTextField* NameField = nullptr;
  QLabel* NameLabelText = nullptr;
  KVTextField* ModelField = nullptr;
  QLabel* NameLabelText1 = nullptr;
  KVTextField* DescriptionField = nullptr;
  QLabel* NameLabelText11 = nullptr;
  KVTextField* SerialNumberField = nullptr;
  QLabel* SerialNumberLabel = nullptr;
  KVTextField* HWVersionField = nullptr;
  QLabel* HWVersionLabel = nullptr;
  KVTextField* SWVersionField = nullptr;
  QLabel* SWVersionLabel1 = nullptr;
  QLabel* SoftwareUpdateNoteStatic = nullptr;
  QLabel* USBVersion = nullptr;
  KVTextField* USBPIDField = nullptr;
  QGroupBox* vtrInfoBox = nullptr;
  QLabel* vtrHWVersionLabel = nullptr;
  QLabel* vtrSerialNumberLabel = nullptr;
  QLabel* vtrSWVersionLabel = nullptr;
  KVTextField* vtrHWVersionField = nullptr;
  KVTextField* vtrSWVersionField = nullptr;
  KVTextField* vtrSerialNumberField = nullptr;

 protected:
  // Refills every field from the device.
  void Event_Activate() override;
  void showEvent(QShowEvent* event) override;

 private:
  void Event_Open();
  bool _CloseWindow_Action();

  std::shared_ptr<Korvel> mOwner;
  // The window in front when this one was made: the first showing is
  // centred over it.
  QPointer<QWidget> openedOver;
  bool placed = false;
};
