#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QTest>
#include <memory>
#include <vector>

#include "device/interface/KVControlContainer.h"
#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "platform/Hid.h"
#include "platform/InputState.h"
#include "widgets/MenuContent.h"

// A HID device that keeps every report written to it and has nothing to read:
// the far end of the link when a test wants the framed bytes of a block.
class RecordingHid : public HidBackend {
 public:
  class Handle : public HidDevice {
   public:
    explicit Handle(std::vector<QByteArray>& written) : written(written) {}
    int read(unsigned char*, size_t) override { return 0; }
    int write(const unsigned char* data, size_t length) override {
      written.emplace_back(reinterpret_cast<const char*>(data), qsizetype(length));
      return int(length);
    }
    bool setNonBlocking(bool) override { return true; }
    QString error() const override { return QStringLiteral("Success"); }
    int inputReportLength() const override { return 64; }
    void close() override {}

   private:
    std::vector<QByteArray>& written;
  };

  std::vector<HidDeviceInfo> enumerate() override { return {info()}; }
  std::unique_ptr<HidDevice> openPath(const QString&) override { return std::make_unique<Handle>(written); }
  static HidDeviceInfo info() {
    HidDeviceInfo i;
    i.path = QStringLiteral("recording");
    i.productString = QStringLiteral("Korvel 3.0");
    i.productId = 2064;
    return i;
  }

  // Reports as written: report id 0, the frame, zero padding.
  std::vector<QByteArray> written;
};

// A device with a few controls and a shown page to embed widgets on, as the
// panel builder does: owner and control number first, then the embedding,
// which opens the widget; then the widget is registered with its control.
class DeviceWidgetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    transportBackend = std::make_unique<ScopedHidBackend>(recorder);
    auto transport = std::make_shared<KVHID>(RecordingHid::info());
    ASSERT_TRUE(transport->openConnection(nullptr));
    kv = std::make_shared<Korvel>(transport);
    kv->modelNumber = QStringLiteral("KV 20");
    page = std::make_unique<MenuContent>();
    page->show();
  }

  void TearDown() override {
    InputState::clearFake();
    page.reset();
    kv.reset();
    transportBackend.reset();
  }

  std::shared_ptr<KVControl> addControl(qint64 number, quint8 widgetCode, const QString& name, qint16 value = 0,
                                        bool enabled = true) {
    auto control = std::make_shared<KVControl>();
    control->controlNumber = quint8(number);
    control->controlPUI = widgetCode;
    control->controlName = name;
    control->controlValueCurrent = value;
    control->controlEnabled = enabled;
    kv->KVControls[std::size_t(number)] = control;
    return control;
  }

  template <class Widget>
  Widget* embed(qint64 number, int left = 0, int top = 0) {
    auto* widget = new Widget;
    widget->owner = kv;
    widget->controlNumber = number;
    widget->EmbedWithin(page.get(), left, top, widget->width(), widget->height());
    if (const auto control = kv->KVControls[std::size_t(number)]) control->controlInstances.emplace_back(widget);
    return widget;
  }

  // A widget of that kind that the factory made without an owner.
  template <class Widget>
  Widget* embedWithoutOwner(qint64 number) {
    auto* widget = new Widget;
    widget->controlNumber = number;
    widget->EmbedWithin(page.get(), 0, 0, widget->width(), widget->height());
    return widget;
  }

  QList<QByteArray>& queue() { return kv->userSetControlQueue; }

  static QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
  }

  static QByteArray framed(const QByteArray& body) {
    QByteArray frame;
    frame.append(char(body.size() + 2));
    frame.append(body);
    int sum = 0;
    for (char c : frame) sum += quint8(c);
    frame.append(char((256 - sum % 256) % 256));
    return frame;
  }

  // The device's answer to the user's change: a value report with its
  // display-state byte (1 disabled), taken by the link's dispatcher as the
  // echo it waits for.
  void echo(qint64 number, qint16 value, bool enabled = true) {
    kv->commControlState = Korvel::kStateWaitUserChange;
    kv->ReceiveData(framed(bytes({25, int(number), (value >> 8) & 0xFF, value & 0xFF, enabled ? 0 : 1})));
  }

  // Sends the oldest queued block as the link does and gives the frame that
  // went out on the wire.
  QByteArray sendNextBlock() {
    recorder.written.clear();
    if (!kv->PopUserSetCntlQueue()) return {};
    kv->PopMsgQueue();
    if (recorder.written.empty()) return {};
    const QByteArray report = recorder.written.front();
    return report.mid(1, quint8(report.at(1)));
  }

  static void press(QWidget* target, QPoint at = {}) {
    QTest::mousePress(target, Qt::LeftButton, {}, at.isNull() ? target->rect().center() : at);
  }
  static void release(QWidget* target, QPoint at = {}) {
    QTest::mouseRelease(target, Qt::LeftButton, {}, at.isNull() ? target->rect().center() : at);
  }
  static void click(QWidget* target) {
    press(target);
    release(target);
  }

  RecordingHid recorder;
  std::unique_ptr<ScopedHidBackend> transportBackend;
  std::shared_ptr<Korvel> kv;
  std::unique_ptr<MenuContent> page;
};
