// The frame of the Framepicker link: building, checking, cutting a stream
// into frames and reading a frame's fields without passing its end.
#include <gtest/gtest.h>

#include "core/IpcFrame.h"

namespace {

// Takes out the spaces first, so test data can be grouped by field: "0064 071B" gives the four
// bytes 00 64 07 1B.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
// The reverse of hex(), with a space between bytes, so that a failed comparison prints readable
// frames.
QByteArray spaced(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

// The first byte of a frame is its whole length and the last makes all bytes sum to 0 modulo 256.
// For 05 01 01 F0 09 that is 5 + 1 + 1 + 240 + 9 = 256. Five bytes surround the data, so the 9
// data bytes of a selection give length 0E, which is 14.
TEST(IpcFrame, FramesOfEveryKindBothProgramsSend) {
  const struct {
    quint8 kind;
    const char* data;
    const char* frame;
  } cases[] = {
      {IpcFrame::kQuit, "", "05 01 01 F0 09"},
      {IpcFrame::kBusySignal, "", "05 01 01 F2 07"},
      {IpcFrame::kFullScreen, "", "05 01 01 03 F6"},
      {IpcFrame::kAppShowPrefsWindow, "", "05 01 01 F5 04"},
      {IpcFrame::kRegisterSet, "02", "06 01 01 04 02 F2"},
      {IpcFrame::kRegisterRecall, "02", "06 01 01 05 02 F1"},
      {IpcFrame::kRegisterRecall, "03", "06 01 01 05 03 F0"},
      // left 100, right 1819, top 50, bottom 1029, aspect 16:9
      {IpcFrame::kSelection, "0064 071B 0032 0405 02", "0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D"},
      // screen 1, opaque red
      {IpcFrame::kSelectionPrefs, "01 00FF0000", "0A 01 01 F4 01 00 FF 00 00 00"},
  };
  for (const auto& c : cases) {
    const QByteArray frame = IpcFrame::KindFrame(c.kind, hex(c.data));
    EXPECT_EQ(spaced(frame), QByteArray(c.frame));
    EXPECT_TRUE(IpcFrame::ChecksumOk(frame)) << c.frame;
    EXPECT_EQ(IpcFrame::KindOf(frame), c.kind);
    EXPECT_EQ(frame.size(), IpcFrame::RequiredLength(c.kind)) << c.frame;
    // Building in two steps, payload first and then the frame around it, must give the same bytes
    // as KindFrame.
    EXPECT_EQ(IpcFrame::Frame(IpcFrame::KindPayload(c.kind, hex(c.data))), frame);
  }
}

// The length counts itself and the checksum: 253 + 2 = 255 still fits in one byte, while 254 + 2 =
// 256 does not and gives an empty result.
TEST(IpcFrame, PayloadLongerThanALengthByteCanSayMakesNoFrame) {
  EXPECT_EQ(IpcFrame::Frame(QByteArray(253, '\x01')).size(), 255);
  EXPECT_TRUE(IpcFrame::Frame(QByteArray(254, '\x01')).isEmpty());
}

// The first frame has a wrong checksum and the second a changed kind; both miss a sum of 256. 03
// 01 FC does sum to 256 but has no fourth byte to hold a kind. A kind without a known length gives
// 0.
TEST(IpcFrame, ChecksumAndKindOfDamagedFrames) {
  EXPECT_FALSE(IpcFrame::ChecksumOk(hex("05 01 01 F0 08")));
  EXPECT_FALSE(IpcFrame::ChecksumOk(hex("05 01 01 F1 09")));
  EXPECT_FALSE(IpcFrame::ChecksumOk(QByteArray()));
  EXPECT_EQ(IpcFrame::KindOf(hex("03 01 FC")), IpcFrame::kNoKind);
  EXPECT_EQ(IpcFrame::RequiredLength(0x06), 0);
  EXPECT_EQ(IpcFrame::RequiredLength(IpcFrame::kScreenSelectResponse), 20);
}

// Each case feeds its reads in turn and lists what next() gives after each.
TEST(IpcFrameSplitter, CutsAStreamByItsLengthBytes) {
  using Status = IpcFrame::FrameSplitter::Status;
  struct Step {
    const char* read;
    std::vector<const char*> frames;  // the frames that come out, in order
    Status last;                      // what next() says after them
    qsizetype buffered;
  };
  // In the three-read case, 06 leaves 1 byte waiting and 01 01 05 makes it 4. Then 02 F1 completes
  // the six bytes and the trailing 05 stays as the start of the next frame, so 1 byte is buffered.
  // Length 4 is bad because the smallest frame has 5 bytes.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"one frame", {{"05 01 01 F2 07", {"05 01 01 F2 07"}, Status::Incomplete, 0}}},
      {"two frames in one read",
       {{"05 01 01 F2 07 0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D",
         {"05 01 01 F2 07", "0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D"}, Status::Incomplete, 0}}},
      {"a frame in three reads",
       {{"06", {}, Status::Incomplete, 1}, {"01 01 05", {}, Status::Incomplete, 4},
        {"02 F1 05", {"06 01 01 05 02 F1"}, Status::Incomplete, 1}}},
      {"a damaged frame is still cut by its length",
       {{"05 01 01 F2 00 05 01 01 03 F6", {"05 01 01 F2 00", "05 01 01 03 F6"}, Status::Incomplete, 0}}},
      {"length 0 drops everything", {{"00 05 01 01 F2 07", {}, Status::BadLength, 0}}},
      {"length 4 after a good frame", {{"05 01 01 F2 07 04 01 01 FA", {"05 01 01 F2 07"}, Status::BadLength, 0}}},
      {"nothing", {{"", {}, Status::Incomplete, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One splitter serves all steps of a case, since it has to hold unfinished bytes from one read
    // to the next.
    IpcFrame::FrameSplitter splitter;
    for (const Step& step : c.steps) {
      splitter.append(hex(step.read));
      QByteArray frame;
      for (const char* expected : step.frames) {
        ASSERT_EQ(splitter.next(frame), Status::Frame);
        EXPECT_EQ(spaced(frame), QByteArray(expected));
      }
      // One call more than there are frames: it must report why nothing else comes out, and the
      // count below is taken after it, when a bad length has already emptied the buffer.
      EXPECT_EQ(splitter.next(frame), step.last);
      EXPECT_EQ(splitter.buffered(), step.buffered);
    }
  }
}

// The length 2 costs all 8 buffered bytes, although a whole frame starts at the fourth: once a
// length is wrong, nothing in the stream marks where the next frame begins. The same splitter then
// works again on new bytes.
TEST(IpcFrameSplitter, BadLengthSaysWhatWasDropped) {
  IpcFrame::FrameSplitter splitter;
  splitter.append(hex("02 01 01 05 01 01 F2 07"));
  QByteArray frame;
  EXPECT_EQ(splitter.next(frame), IpcFrame::FrameSplitter::Status::BadLength);
  EXPECT_EQ(splitter.badLength(), 2);
  EXPECT_EQ(splitter.droppedBytes(), 8);
  // The next connection starts afresh.
  splitter.append(hex("05 01 01 F2 07"));
  EXPECT_EQ(splitter.next(frame), IpcFrame::FrameSplitter::Status::Frame);
}

// The device's selection status, read as Framepicker reads it.
TEST(IpcFrameReader, ReadsTheStatusFieldsInOrder) {
  // The data is 15 bytes long, which with the 5 around it makes the 20 that RequiredLength gives
  // for this kind.
  const QByteArray status =
      IpcFrame::KindFrame(IpcFrame::kScreenSelectResponse, hex("0064 071B 0032 0405 02 0780 0438 0005"));
  IpcFrame::FrameReader reader(status);
  EXPECT_EQ(reader.GetShort(), 100);
  EXPECT_EQ(reader.GetShort(), 1819);
  EXPECT_EQ(reader.GetShort(), 50);
  EXPECT_EQ(reader.GetShort(), 1029);
  EXPECT_EQ(reader.GetByte(), 2);
  EXPECT_EQ(reader.GetShort(), 1920);
  EXPECT_EQ(reader.GetShort(), 1080);
  EXPECT_EQ(reader.GetBytes(2), hex("0005"));
  EXPECT_TRUE(reader.ok());
  // the checksum is no field
  EXPECT_EQ(reader.GetByte(), 0);
  // Asking for more than the frame has gives 0 and turns ok() false, so a zero alone does not tell
  // a real field from a missing one.
  EXPECT_FALSE(reader.ok());
}

TEST(IpcFrameReader, NeverReadsPastTheFrame) {
  const struct {
    const char* name;
    QByteArray frame;
  } cases[] = {
      // a preferences frame without its last colour byte
      {"short frame", IpcFrame::KindFrame(IpcFrame::kSelectionPrefs, hex("01 00FF00"))},
      // the length byte says 9: the last colour byte is the checksum's place
      {"length byte shorter than the bytes", hex("09 01 01 F4 01 00 FF 00 00 00")},
      {"bytes shorter than the length byte", hex("0A 01 01 F4 01 00 FF")},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IpcFrame::FrameReader reader(c.frame);
    // In the first three cases this takes the screen byte and leaves fewer than the four bytes a
    // colour needs. In the empty case it already fails.
    reader.GetByte();
    EXPECT_EQ(reader.GetColor(), 0u);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.GetByte(), 0);
    // A failed read ends the reading for good. The short frame still had 00 FF 00 when GetColor
    // failed, yet not even one byte is handed out afterwards.
    EXPECT_TRUE(reader.GetBytes(1).isEmpty());
  }
  IpcFrame::FrameReader full(IpcFrame::KindFrame(IpcFrame::kSelectionPrefs, hex("01 7F00FF00")));
  EXPECT_EQ(full.GetByte(), 1);
  // The top byte of the colour, 7F, comes through unchanged as well.
  EXPECT_EQ(full.GetColor(), 0x7F00FF00u);
  EXPECT_TRUE(full.ok());
}

// Values from 0x8000 up are negative: FFFD is 65533, and 65533 - 65536 = -3. 7FFF is the largest
// positive one.
TEST(IpcFrameReader, ShortsAreSigned) {
  IpcFrame::FrameReader reader(IpcFrame::KindFrame(IpcFrame::kSelection, hex("FFFF FFFD 012C 7FFF 00")));
  EXPECT_EQ(reader.GetShort(), -1);
  EXPECT_EQ(reader.GetShort(), -3);
  EXPECT_EQ(reader.GetShort(), 300);
  EXPECT_EQ(reader.GetShort(), 32767);
  EXPECT_TRUE(reader.ok());
}

}  // namespace
