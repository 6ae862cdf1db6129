// The firmware-loading window on its own: how it shows the device being
// updated and the software-file icon.
#include <QImage>
#include <QPointer>

#include "WindowsTestSupport.h"
#include "app/AppImages.h"
#include "windows/LoadSoftwareWindow.h"

namespace {

// Works on the window that instance() hands out. The pointer is guarded, so TearDown() can tell
// whether the window still exists before calling Leave().
class LoadSoftwareWindowTest : public windowtest::WindowsTest {
 protected:
  void TearDown() override {
    if (window) window->Leave();
    // No event loop runs between tests, so pending deferred deletions are carried out by hand
    // before the base fixture is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowsTest::TearDown();
  }
  QPointer<LoadSoftwareWindow> window = LoadSoftwareWindow::instance();
};

TEST_F(LoadSoftwareWindowTest, TheDevicesTextsAreShownWholeAndOnlyTypingIsLimited) {
  struct Case {
    const char* name;
    KVTextField* field;
    QString text;
  };
  const QString model = QStringLiteral("KV 31 Broadcast Scaler Edition");
  const QString serial = QStringLiteral("SN-2024-000123456789");
  const QString hw = QStringLiteral("Rev C (second batch, 2023)");
  const QString sw = QStringLiteral("2.14.7-beta.3+build.4411");
  window->ShowDevice(model, serial, hw, sw);
  const Case cases[] = {{"model", window->ModelField, model},
                        {"serial number", window->SerialNumberField, serial},
                        {"hardware version", window->HWVersionField, hw},
                        {"software version", window->SWVersionField, sw}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A text within the limit would prove nothing, so each must be longer than 19; the serial
    // number is the shortest with 20.
    ASSERT_GT(c.text.size(), 19);
    EXPECT_EQ(c.field->text(), c.text);
    EXPECT_TRUE(c.field->isReadOnly());
    EXPECT_EQ(c.field->TypingLimit(), 19);
  }
}

TEST_F(LoadSoftwareWindowTest, TheSoftwareFileIconIsDrawnAsItIsAndTakesNoInput) {
  QLabel* icon = window->MSFIcon;
  // Both images are brought to the same size and pixel format, so their pixels can be compared one
  // by one.
  const QImage drawn = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage picture = AppImages::Get(QStringLiteral("ModuleSoftwareFile_32"))
                             .toImage()
                             .scaled(drawn.size())
                             .convertToFormat(QImage::Format_ARGB32);
  // A null image has no rows, and the loop below would then pass without comparing anything.
  ASSERT_FALSE(picture.isNull());
  // Where the picture is opaque the label shows its very colours, not a
  // greyed copy.
  int compared = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor want = picture.pixelColor(x, y);
      // A pixel that is partly transparent mixes with the label's background and cannot match the
      // picture's own colour.
      if (want.alpha() < 255) continue;
      ++compared;
      ASSERT_EQ(drawn.pixelColor(x, y), want) << x << "," << y;
    }
  }
  // Guards against a picture without a single opaque pixel, for which the loop would have checked
  // nothing.
  EXPECT_GT(compared, 0);
  EXPECT_EQ(icon->focusPolicy(), Qt::NoFocus);
  // Mouse events pass through the icon to the widget beneath it.
  EXPECT_TRUE(icon->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
