/*
 * Checks the info window of a Korvel, both made by itself and opened through the device. Most
 * tests build a made-up device with device(), pass it to open(), which keeps it in the fixture,
 * asks it for its window and activates that window, and then compare the fields with the device's
 * texts. The fields are filled on activation, so a test that changes the device later must take
 * the activation away and give it back before looking again. The fixture's device leads to its
 * window, and forget() uses that path to delete the window before letting go of the device.
 */
#include <QCloseEvent>
#include <QGroupBox>
#include <QPointer>

#include "WindowsTestSupport.h"
#include "app/MainMenu.h"
#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "widgets/KVTextField.h"
#include "windows/InfoWindow.h"

namespace {
using windowtest::Placed;
using windowtest::WindowsTest;

// The module's version texts depend on vantorSerial and not on hasVantor, so a case can set the
// flag without texts or texts without the flag. The remaining texts are the same for each device,
// which lets the tests compare with fixed strings.
std::shared_ptr<Korvel> device(bool simulated, bool hasVantor, const QString& vantorSerial, int productId) {
  HidDeviceInfo usb;
  usb.path = QStringLiteral("/dev/hidraw-test");
  usb.productId = productId;
  // A simulated device gets no HID link at all, so its productId argument goes nowhere and the
  // window has no USB id to show.
  auto kv = std::make_shared<Korvel>(simulated ? nullptr : std::make_shared<KVHID>(usb));
  kv->simulated = simulated;
  kv->hasVantor = hasVantor;
  kv->name = QStringLiteral("Stage Left");
  kv->modelNumber = QStringLiteral("KV 31");
  kv->modelName = QStringLiteral("Scaler");
  kv->serialNumber = QStringLiteral("S-1001");
  kv->swVersion = QStringLiteral("2.4");
  kv->hwVersion = QStringLiteral("C");
  kv->vantorSerialNumber = vantorSerial;
  kv->vantorSWVersion = vantorSerial.isEmpty() ? QString() : QStringLiteral("1.02");
  kv->vantorHWVersion = vantorSerial.isEmpty() ? QString() : QStringLiteral("B");
  return kv;
}

class InfoWindowTest : public WindowsTest {
 protected:
  void TearDown() override {
    // The window and the device go before the base fixture takes down its own part.
    forget();
    WindowsTest::TearDown();
  }
  // The window holds its device; both go with the window.
  void forget() {
    // The window is reached through the device, so it has to be deleted before kv is reset. The
    // null check on kv allows a second call, which happens when a test has already called forget()
    // and TearDown() calls it again.
    if (kv && kv->GetInfoWindow) delete kv->GetInfoWindow.data();
    kv.reset();
  }
  // Keeps the device in kv so that tests can change it after the window is open. GetInfo()
  // supplies the window, and the activation that follows fills its fields.
  InfoWindow* open(std::shared_ptr<Korvel> device) {
    kv = std::move(device);
    kv->GetInfo();
    windowtest::activate(kv->GetInfoWindow);
    return kv->GetInfoWindow;
  }
  std::shared_ptr<Korvel> kv;
};

TEST_F(InfoWindowTest, ControlsAsLaidOut) {
  InfoWindow w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Info"));
  EXPECT_EQ(w.size(), QSize(360, 428));
  // Equal minimum and maximum sizes leave the user no room to resize.
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
  windowtest::expectLayout(
      {
          {"NameField", w.NameField, {120, 15, 220, 22}, ""},
          {"NameLabelText", w.NameLabelText, {20, 16, 88, 20}, "Name"},
          {"ModelField", w.ModelField, {120, 49, 220, 22}, ""},
          {"NameLabelText1", w.NameLabelText1, {20, 49, 88, 20}, "Model"},
          {"DescriptionField", w.DescriptionField, {120, 82, 220, 22}, ""},
          {"NameLabelText11", w.NameLabelText11, {20, 82, 88, 20}, "Description"},
          {"SerialNumberField", w.SerialNumberField, {120, 115, 220, 22}, ""},
          {"SerialNumberLabel", w.SerialNumberLabel, {20, 115, 88, 20}, "Serial Number"},
          {"HWVersionField", w.HWVersionField, {120, 179, 220, 22}, ""},
          {"HWVersionLabel", w.HWVersionLabel, {20, 179, 88, 20}, "HW Version"},
          {"SWVersionField", w.SWVersionField, {120, 147, 220, 22}, ""},
          {"SWVersionLabel1", w.SWVersionLabel1, {20, 147, 88, 20}, "SW Version"},
          {"SoftwareUpdateNoteStatic", w.SoftwareUpdateNoteStatic, {27, 245, 312, 16}, "SoftwareUpdateNote"},
          {"USBVersion", w.USBVersion, {20, 211, 88, 20}, "USB PID"},
          {"USBPIDField", w.USBPIDField, {120, 211, 61, 22}, ""},
          {"vtrInfoBox", w.vtrInfoBox, {20, 272, 320, 135}, ""},
          {"vtrHWVersionLabel", w.vtrHWVersionLabel, {38, 369, 90, 20}, "HW Version"},
          {"vtrSerialNumberLabel", w.vtrSerialNumberLabel, {39, 336, 90, 20}, "Serial Number"},
          {"vtrSWVersionLabel", w.vtrSWVersionLabel, {39, 303, 90, 20}, "SW Version"},
          {"vtrHWVersionField", w.vtrHWVersionField, {140, 369, 179, 22}, ""},
          {"vtrSWVersionField", w.vtrSWVersionField, {141, 303, 179, 22}, ""},
          {"vtrSerialNumberField", w.vtrSerialNumberField, {141, 336, 179, 22}, ""},
      },
      &w);
  EXPECT_EQ(w.vtrInfoBox->title(), QStringLiteral("USB Enhancement Module"));
  EXPECT_EQ(w.SoftwareUpdateNoteStatic->font().pixelSize(), 10);
  for (const KVTextField* f : {w.NameField, w.ModelField, w.USBPIDField, w.vtrSerialNumberField}) {
    EXPECT_TRUE(f->isReadOnly());
    // The name field has no typing limit, given as 0, while the other three sampled here stop at
    // 19.
    EXPECT_EQ(f->TypingLimit(), f == w.NameField ? 0 : 19);
  }
}

// One row of the activation table: the arguments for device(), then the USB id text, the note and
// the window height expected from them.
struct ActivationCase {
  const char* name;
  bool simulated;
  bool hasVantor;
  const char* vantorSerial;
  int productId;
  const char* pid;
  const char* note;
  int height;
};

TEST_F(InfoWindowTest, EachActivationFillsTheFieldsFromTheDevice) {
  // The USB id is shown in upper-case hex without a prefix: 2051 is 803, 2059 is 80B and 2048 is
  // 800. The height follows the module's texts, not the flag: the fourth row sets the flag with an
  // empty serial number and gets the short 272, the fifth has a serial number without the flag and
  // gets the full 428.
  const ActivationCase cases[] = {
      {"real, no co-processor", false, false, "", 2051, "803",
       "Note: This Korvel CANNOT be updated by this software.", 272},
      {"real, co-processor", false, true, "VS-0007", 2059, "80B", "Note: This Korvel can be updated by this software.",
       428},
      {"product id 2048", false, false, "", 2048, "800", "Note: This Korvel CANNOT be updated by this software.", 272},
      {"simulated, with a co-processor flag", true, true, "", 2051, "N/A",
       "Note: This is a simulated Korvel, for demonstration only.", 272},
      {"simulated, co-processor texts", true, false, "VS-9", 0, "N/A",
       "Note: This is a simulated Korvel, for demonstration only.", 428},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.name);
    InfoWindow* w = open(device(c.simulated, c.hasVantor, QString::fromLatin1(c.vantorSerial), c.productId));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Stage Left Info"));
    EXPECT_EQ(w->NameField->text(), QStringLiteral("Stage Left"));
    EXPECT_EQ(w->ModelField->text(), QStringLiteral("KV 31"));
    EXPECT_EQ(w->DescriptionField->text(), QStringLiteral("Scaler"));
    EXPECT_EQ(w->SerialNumberField->text(), QStringLiteral("S-1001"));
    EXPECT_EQ(w->SWVersionField->text(), QStringLiteral("2.4"));
    EXPECT_EQ(w->HWVersionField->text(), QStringLiteral("C"));
    EXPECT_EQ(w->USBPIDField->text(), QString::fromLatin1(c.pid));
    EXPECT_EQ(w->SoftwareUpdateNoteStatic->text(), QString::fromLatin1(c.note));
    EXPECT_EQ(w->height(), c.height);
    // Qt keeps a widget at least as high as its minimum, so the minimum has to shrink along with
    // the window to reach 272.
    EXPECT_EQ(w->minimumHeight(), c.height);
    // The full height and the visible module group belong together, so the height column also
    // tells whether the group shows.
    EXPECT_EQ(w->vtrInfoBox->isVisible(), c.height == 428);
    // The rows with the full height are those with a serial number, and for these device() also
    // supplies the versions 1.02 and B.
    if (c.height == 428) {
      EXPECT_EQ(w->vtrSerialNumberField->text(), QString::fromLatin1(c.vantorSerial));
      EXPECT_EQ(w->vtrSWVersionField->text(), QStringLiteral("1.02"));
      EXPECT_EQ(w->vtrHWVersionField->text(), QStringLiteral("B"));
    }
    EXPECT_TRUE(listed(w));
    EXPECT_EQ(w->focusWidget(), w) << "no field keeps the focus";
    // Each round needs a new window. Without this the next open() would overwrite kv, the
    // fixture's way to the old window, and leave that window behind.
    forget();
  }
}

TEST_F(InfoWindowTest, DeviceTextsShowWholeAndAsPlainText) {
  auto d = device(false, false, QString(), 2051);
  // The limit of 19 applies to typing; this text of 22 characters is set by the program and must
  // not be cut.
  d->serialNumber = QStringLiteral("SN-0123456789-ABCDEFGH");  // longer than the field's 19
  // Tags in a device's name must come back as typed characters in both the title and the field.
  d->name = QStringLiteral("<b>Bold</b>");
  InfoWindow* w = open(d);
  EXPECT_EQ(w->SerialNumberField->text(), d->serialNumber);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("<b>Bold</b> Info"));
  EXPECT_EQ(w->NameField->text(), QStringLiteral("<b>Bold</b>"));
}

TEST_F(InfoWindowTest, ANewNameShowsAtTheNextActivation) {
  InfoWindow* w = open(device(false, true, QStringLiteral("VS-1"), 2064));
  kv->name = QStringLiteral("Stage Right");
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Stage Left Info")) << "an active window is not refilled";
  // The window has to lose the activation first; activating one that is already active would not
  // count as a new activation.
  QApplication::setActiveWindow(nullptr);
  windowtest::activate(w);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Stage Right Info"));
  EXPECT_EQ(w->NameField->text(), QStringLiteral("Stage Right"));
}

// The first activation finds no module serial number, hides the group and shortens the window. A
// serial number that turns up later still reaches the field at the next activation, but neither
// the group nor the full height comes back.
TEST_F(InfoWindowTest, TheGroupStaysHiddenOnceHidden) {
  InfoWindow* w = open(device(false, false, QString(), 2051));
  kv->vantorSerialNumber = QStringLiteral("VS-LATE");
  QApplication::setActiveWindow(nullptr);
  windowtest::activate(w);
  EXPECT_FALSE(w->vtrInfoBox->isVisible());
  EXPECT_EQ(w->height(), 272);
  EXPECT_EQ(w->vtrSerialNumberField->text(), QStringLiteral("VS-LATE"));
}

TEST_F(InfoWindowTest, CloseWindowHidesItAndTheDeviceShowsTheSameWindowAgain) {
  InfoWindow* w = open(device(false, false, QString(), 2051));
  // A QPointer turns null when its object is deleted, so it tells a window that was hidden from
  // one that was deleted and made anew.
  const QPointer<InfoWindow> first(w);
  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("CloseWindow"))) << "reported as handled";
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(listed(w));
  kv->name = QStringLiteral("Renamed");
  // Asking the device again must bring back the hidden window, and the activation that follows
  // picks up the changed name.
  kv->GetInfo();
  windowtest::activate(kv->GetInfoWindow);
  EXPECT_EQ(kv->GetInfoWindow, first);
  EXPECT_TRUE(listed(w));
  EXPECT_EQ(w->NameField->text(), QStringLiteral("Renamed"));
  // The close box does the same.
  w->close();
  EXPECT_TRUE(first);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(InfoWindowTest, QuittingClosesItWithoutHiding) {
  InfoWindow* w = open(device(true, false, QString(), 0));
  // Once the application is quitting, the window must let a close event through. The event is sent
  // by hand, so the test can read from it whether the window accepted it.
  quit();
  QCloseEvent event;
  QApplication::sendEvent(w, &event);
  EXPECT_TRUE(event.isAccepted());
}

// No device and no show() here: making the window is enough to put it in the list.
TEST_F(InfoWindowTest, ItListsItselfWhenMadeBeforeItIsShown) {
  InfoWindow w;
  EXPECT_TRUE(listed(&w));
}

}  // namespace
