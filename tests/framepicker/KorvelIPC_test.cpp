/*
 * Checks the framed IPC link in both directions: the bytes the senders write and the app state
 * that received frames leave behind. Most receive tests pass bytes straight to ReceiveKVMsg, with
 * no socket, then read the app's fields and the captured log. The other tests start a peer first
 * and go over real local sockets, where waiting runs the event loop that delivers the data. Crop
 * edges, colour and quit flag live in the one app object, and the repeat count, last message and
 * listen status in KorvelIPC itself, so the order of frames within a test decides what it sees.
 */
#include <gtest/gtest.h>

#include "KorvelPeer.h"
#include "core/HalvCore.h"
#include "core/IpcFrame.h"
#include "core/MemoryBlockOperations.h"
#include "support/LogCapture.h"

namespace {
// The fields stand in the order they have in the frame. Tests override single ones with designated
// initialisers, which C++ accepts only in declaration order, so moving a field can break those
// calls.
struct Status {
  qint16 left = 100, right = 1819, top = 50, bottom = 1029;
  quint8 aspect = 2;
  qint16 width = 1920, height = 1080;
  quint8 mask0 = 0, mask1 = 0x05;
};
// Builds a 20-byte frame: four bytes up to the kind, 15 of data (eight for the edges, one aspect,
// four for the size, two masks) and the checksum. Numbers go high byte first, so the default left
// edge of 100 is 00 64.
QByteArray statusFrame(const Status& s) {
  QByteArray data;
  for (const qint16 edge : {s.left, s.right, s.top, s.bottom}) data += MemoryBlockOperations::GetShortAsMemoryBlock(edge);
  data += char(s.aspect);
  data += MemoryBlockOperations::GetShortAsMemoryBlock(s.width);
  data += MemoryBlockOperations::GetShortAsMemoryBlock(s.height);
  data += char(s.mask0);
  data += char(s.mask1);
  return IpcFrame::KindFrame(IpcFrame::kScreenSelectResponse, data);
}
// One screen byte and four colour bytes, which with the five bytes of framing make a frame of 10.
QByteArray prefsFrame(quint8 screen, quint32 color) {
  return IpcFrame::KindFrame(IpcFrame::kSelectionPrefs, QByteArray(1, char(screen)) +
                                                            MemoryBlockOperations::GetColorAsMemoryBlock(color));
}

class KorvelIPCTest : public ::testing::Test {
 protected:
  // Taken before the state member below is constructed, so the pointer relies on theApp() giving
  // the same object for the whole test.
  App* app = theApp();
  FramepickerState state;
  LogCapture log;
};

// The frames Framepicker writes, byte for byte, as Korvel Control reads them.
class KorvelIPCSendTest : public KorvelIPCTest {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
  // connection.
  void SetUp() override { ASSERT_TRUE(peer.start()); }
  // Declared in the derived fixture, so it is destroyed before the state and log of the base,
  // which are still there while the connection goes down.
  KorvelPeer peer;
};

TEST_F(KorvelIPCSendTest, EachSenderWritesItsFrame) {
  struct Case {
    const char* name;
    std::function<void()> send;
    const char* frame;
  };
  // The first byte is the frame's whole length and the last brings the sum of the bytes to a
  // multiple of 256: 05 + 01 + 01 + 03 + F6 is 100 in hex.
  const Case cases[] = {
      {"full screen", [] { KorvelIPC::SendFullScreen(); }, "05 01 01 03 F6"},
      {"busy", [] { KorvelIPC::SendBusySignal(); }, "05 01 01 F2 07"},
      {"preferences window", [] { KorvelIPC::SendAppShowPrefsWindow(); }, "05 01 01 F5 04"},
      {"register set 2", [] { KorvelIPC::SendRegisterSet(2); }, "06 01 01 04 02 F2"},
      {"register recall 3", [] { KorvelIPC::SendRegisterRecall(3); }, "06 01 01 05 03 F0"},
  };
  for (const Case& c : cases) {
    c.send();
    const QByteArray expected = hexBytes(c.frame);
    // Compared as hex text, so a short or wrong read shows its bytes in the failure message.
    EXPECT_EQ(peer.read(expected.size()).toHex(' '), expected.toHex(' ')) << c.name;
  }
}

TEST_F(KorvelIPCSendTest, SelectionCarriesTheEdgesCutToSixteenBitsAndTheAspect) {
  struct Case {
    qint64 left, right, top, bottom, aspect;
    const char* frame;
  };
  const Case cases[] = {
      {100, 1819, 50, 1029, 2, "0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D"},
      // A crop of 300 is 01 2C; no status yet: the aspect -1 goes out as FF.
      {300, 0, 0, 0, -1, ""},
      // Values beyond 16 bits keep their low 16 bits (70000 is 0x11170).
      {70000, -3, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    app->cropLeft = c.left;
    app->cropRight = c.right;
    app->cropTop = c.top;
    app->cropBottom = c.bottom;
    app->aspect = c.aspect;
    KorvelIPC::SendSelection();
    const QByteArray frame = peer.read(14);
    ASSERT_EQ(frame.size(), 14);
    EXPECT_TRUE(IpcFrame::ChecksumOk(frame));
    // A case without a written-out frame is checked only by its checksum and the fields below.
    if (*c.frame) {
      EXPECT_EQ(frame.toHex(' '), hexBytes(c.frame).toHex(' '));
    }
    // Offsets in the 14 bytes: length at 0, kind at 3, the edges from 4 in steps of two, aspect at
    // 12, checksum at 13.
    EXPECT_EQ(frame.mid(4, 2), MemoryBlockOperations::GetShortAsMemoryBlock(c.left));
    EXPECT_EQ(frame.mid(6, 2), MemoryBlockOperations::GetShortAsMemoryBlock(c.right));
    EXPECT_EQ(quint8(frame.at(12)), quint8(c.aspect & 0xFF));
  }
  // The field checks above use this same helper for their expected values, so these literals pin
  // down its byte order and its cut to 16 bits independently.
  EXPECT_EQ(MemoryBlockOperations::GetShortAsMemoryBlock(300).toHex(), "012c");
  EXPECT_EQ(MemoryBlockOperations::GetShortAsMemoryBlock(70000).toHex(), "1170");
}

TEST_F(KorvelIPCTest, WithoutTheTalkingSocketNothingIsSentButBusyIsStillLogged) {
  // This fixture starts no peer, so both calls run without a connection and must return normally.
  KorvelIPC::SendBusySignal();
  KorvelIPC::SendSelection();
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Sending Busy")));
}

TEST_F(KorvelIPCTest, TheFirstStatusMakesTheOverlayShowsTheWindowAndIsApplied) {
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  ASSERT_TRUE(app->myFramepicker);
  EXPECT_TRUE(app->myFramepicker->Visible());
  EXPECT_TRUE(app->outputControlWin->isVisible());
  EXPECT_EQ(app->cropLeft, 100);
  EXPECT_EQ(app->cropRight, 1819);
  EXPECT_EQ(app->cropTop, 50);
  EXPECT_EQ(app->cropBottom, 1029);
  EXPECT_EQ(app->aspect, 2);
  EXPECT_EQ(app->screenWidth, 1920);
  EXPECT_EQ(app->screenHeight, 1080);
  // The two mask bytes are kept in frame order, 00 then 05.
  EXPECT_EQ(app->activeRegister, QByteArray::fromHex("0005"));
}

TEST_F(KorvelIPCTest, SignedFieldsReadWithTheirSign) {
  // Edges and size are signed 16-bit values, so FF FF reads as -1, while the aspect is a single
  // unsigned byte: FE gives 254, not -2.
  KorvelIPC::ReceiveKVMsg(statusFrame({.left = -1, .right = -32768, .aspect = 0xFE, .width = -2}));
  EXPECT_EQ(app->cropLeft, -1);
  EXPECT_EQ(app->cropRight, -32768);
  EXPECT_EQ(app->aspect, 0xFE);
  EXPECT_EQ(app->screenWidth, -2);
}

TEST_F(KorvelIPCTest, TheSameStatusThreeTimesIsAppliedOnce) {
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  // The edge is changed by hand because applying an equal status again would otherwise leave no
  // trace; 7 would turn back into 100.
  app->cropLeft = 7;  // as a drag would leave it
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  EXPECT_EQ(app->cropLeft, 7);
  // The first frame is not a repeat, so three equal frames count two.
  EXPECT_EQ(KorvelIPC::msgRepeatCount, 2);
}

TEST_F(KorvelIPCTest, AfterARecallTheSixthEqualStatusIsApplied) {
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  KorvelIPC::msgRepeatCount = 0;
  // A listen status of 1 stands for a recall under way: a new status is then held until it has
  // repeated often enough, instead of being applied at once.
  KorvelIPC::listenStatus = 1;
  const QByteArray recalled = statusFrame({.left = 200});
  KorvelIPC::ReceiveKVMsg(recalled);  // a new value: held
  for (int i = 0; i < 5; ++i) {
    KorvelIPC::ReceiveKVMsg(recalled);
    EXPECT_EQ(app->cropLeft, 100) << "repeat " << i + 1;
  }
  // The seventh recalled frame in all: one new, five repeats held in the loop, and this sixth
  // repeat, which applies the value and ends the waiting.
  KorvelIPC::ReceiveKVMsg(recalled);
  EXPECT_EQ(app->cropLeft, 200);
  EXPECT_EQ(KorvelIPC::listenStatus, 0);
}

TEST_F(KorvelIPCTest, AfterARecallAChangingStatusIsNeverApplied) {
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  KorvelIPC::listenStatus = 1;
  // Nineteen frames, each different from the one before, so no run of repeats builds up and the
  // wait goes on.
  for (qint16 left = 1; left < 20; ++left) KorvelIPC::ReceiveKVMsg(statusFrame({.left = left}));
  EXPECT_EQ(app->cropLeft, 100);
  EXPECT_EQ(KorvelIPC::listenStatus, 1);
}

TEST_F(KorvelIPCTest, AStatusDuringADragIsKeptButNotApplied) {
  KorvelIPC::ReceiveKVMsg(statusFrame({}));
  // A non-zero overlay status marks the drag.
  app->myFramepicker->status = 1;
  const QByteArray during = statusFrame({.left = 300});
  KorvelIPC::ReceiveKVMsg(during);
  EXPECT_EQ(app->cropLeft, 100);
  // The frame is remembered although it was not applied. That is why the same frame after the drag
  // counts as a repeat and leaves the edge at 100; only a different status would move it.
  EXPECT_EQ(KorvelIPC::LastMsg, during);
  app->myFramepicker->status = 0;
  KorvelIPC::ReceiveKVMsg(during);  // a repeat now
  EXPECT_EQ(app->cropLeft, 100);
}

TEST_F(KorvelIPCTest, PreferencesSetColourAndScreenAndMakeTheOverlay) {
  KorvelIPC::ReceiveKVMsg(prefsFrame(0, 0x003F3F3F));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Got new prefs via IPC")));
  ASSERT_TRUE(app->myFramepicker);
  // Preferences alone make the overlay but leave it hidden, whereas a first status also shows it.
  EXPECT_FALSE(app->myFramepicker->Visible());
  EXPECT_TRUE(app->outputControlWin->isVisible());
  EXPECT_EQ(app->frameColor, 0x003F3F3Fu);
  EXPECT_EQ(app->outputScreen, 0);
  Framepicker* first = app->myFramepicker;
  KorvelIPC::ReceiveKVMsg(prefsFrame(1, 0x00FF8000));
  EXPECT_EQ(app->myFramepicker, first) << "the overlay is re-initialised, not replaced";
  EXPECT_EQ(app->frameColor, 0x00FF8000u);
}

TEST_F(KorvelIPCTest, TwoFramesInOneReadAreBothHandled) {
  // Thirty bytes in one call: the length byte of the first frame, 10, tells where the second
  // begins.
  KorvelIPC::ReceiveKVMsg(prefsFrame(0, 0x00123456) + statusFrame({.left = 42}));
  EXPECT_EQ(app->frameColor, 0x00123456u);
  EXPECT_EQ(app->cropLeft, 42);
}

TEST_F(KorvelIPCTest, AFrameSplitOverTwoReadsIsHandledWhole) {
  const QByteArray frame = statusFrame({.left = 43});
  // Seven bytes end in the middle of the right edge. The left edge has arrived in full, yet
  // nothing may be applied until the frame is complete.
  KorvelIPC::ReceiveKVMsg(frame.first(7));
  EXPECT_EQ(app->cropLeft, 0);
  KorvelIPC::ReceiveKVMsg(frame.mid(7));
  EXPECT_EQ(app->cropLeft, 43);
}

TEST_F(KorvelIPCTest, BadFramesAreDroppedWithALevelThreeLine) {
  const QByteArray status = statusFrame({.left = 44});
  QByteArray badChecksum = status;
  // Flips the low bit of the left edge's low byte, 2C to 2D, and leaves length and checksum as
  // they were, so only the sum is wrong.
  badChecksum[5] = char(badChecksum[5] ^ 1);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* line;
  };
  const Case cases[] = {
      {"bad checksum", badChecksum, "_ERR: Bad Checksum in IPC from Korvel Mac/PC"},
      {"unknown kind", IpcFrame::KindFrame(0x77), "_ERR: Unknown IPC Message from Korvel Mac/PC"},
      {"status without its register mask", IpcFrame::Frame(IpcFrame::KindPayload(0x02, status.mid(4, 14))),
       "_ERR: IPC Msg from Korvel Mac/PC too short for its kind 02, dropped: 19 bytes"},
      {"preferences without the colour's last byte", IpcFrame::KindFrame(0xF4, QByteArray::fromHex("00000000")),
       "_ERR: IPC Msg from Korvel Mac/PC too short for its kind F4, dropped: 9 bytes"},
      {"a length byte below a frame's", QByteArray::fromHex("020000"),
       "_ERR: Bad frame length in IPC from Korvel Mac/PC: 2, 3 bytes dropped"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a line logged by an earlier one cannot satisfy the check.
    log.clear();
    KorvelIPC::ReceiveKVMsg(c.bytes);
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.line))) << c.name << ": " << log.lines.join('|').toStdString();
    EXPECT_EQ(app->myFramepicker, nullptr) << c.name;
    EXPECT_FALSE(app->quitRequested) << c.name;
  }
  // The stream goes on after each of them.
  KorvelIPC::ReceiveKVMsg(status);
  // The intact frame is read from its first byte, so the dropped input left nothing behind that
  // would shift it.
  EXPECT_EQ(app->cropLeft, 44);
}

TEST_F(KorvelIPCTest, KindF3IsIgnoredSilently) {
  KorvelIPC::ReceiveKVMsg(IpcFrame::KindFrame(IpcFrame::kNoKind));
  for (const QString& line : log.lines) EXPECT_FALSE(line.startsWith(QStringLiteral("_ERR"))) << line.toStdString();
  EXPECT_EQ(app->myFramepicker, nullptr);
}

TEST_F(KorvelIPCTest, TheQuitFrameEndsTheProgram) {
  // Both frames come in one call, so handling has to stop inside the buffer, not just at the next
  // read.
  KorvelIPC::ReceiveKVMsg(IpcFrame::KindFrame(IpcFrame::kQuit) + statusFrame({.left = 45}));
  EXPECT_TRUE(app->quitRequested);
  EXPECT_EQ(app->quitExitCode, 0);
  EXPECT_EQ(app->cropLeft, 0) << "nothing behind the quit is handled";
}

TEST_F(KorvelIPCTest, OtherListenErrorsOnlyLog) {
  // Error 5 stands for the errors that leave the program running; 102, logged when the peer closes
  // its end, makes it quit.
  KorvelIPC::Listen_Error(5);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: IPC Listen Error: 5")));
  EXPECT_FALSE(app->quitRequested);
}

// Over the real sockets, as Korvel Control talks to Framepicker.
class KorvelIPCSocketTest : public KorvelIPCTest {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.start()); }
  KorvelPeer peer;
};

TEST_F(KorvelIPCSocketTest, TheListeningSocketIsOwnerOnly) {
  const QFileInfo socket(KorvelIPC::listenPath);
  // Only the group's and others' read and write bits are looked at; the owner's bits and execute
  // bits do not affect the result.
  EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
}

TEST_F(KorvelIPCSocketTest, FramesWrittenTogetherOverTheSocketAreBothHandled) {
  peer.write(prefsFrame(0, 0x00ABCDEF) + statusFrame({.left = 46}));
  // Waits on the second frame's value: once it is there the first frame has been handled too, so
  // the colour needs no wait of its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->cropLeft == 46; }, 5000));
  EXPECT_EQ(app->frameColor, 0x00ABCDEFu);
}

TEST_F(KorvelIPCSocketTest, TheQuitFrameOverTheSocketEndsTheProgram) {
  peer.write(IpcFrame::KindFrame(IpcFrame::kQuit));
  EXPECT_TRUE(QTest::qWaitFor([&] { return app->quitRequested; }, 5000));
}

TEST_F(KorvelIPCSocketTest, KorvelControlClosingItsEndEndsTheProgram) {
  peer.toFramepicker.disconnectFromServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app->quitRequested; }, 5000));
  // A lost connection counts as a normal end, with the same exit code as the quit frame.
  EXPECT_EQ(app->quitExitCode, 0);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: IPC Listen Error: 102")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: IPC Listen: KV Application Quit")));
}

TEST_F(KorvelIPCSocketTest, ASecondConnectionIsRefused) {
  QLocalSocket second;
  second.connectToServer(KorvelIPC::listenPath);
  // The connection succeeds at first and is then closed from the other side, so the refusal shows
  // as a later disconnect, not as a failed connect.
  ASSERT_TRUE(second.waitForConnected(5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: IPC Listen: a second connection refused")));
  // Losing the refused connection must not be taken for the first peer leaving, which would end
  // the program.
  EXPECT_FALSE(app->quitRequested);
}

}  // namespace
