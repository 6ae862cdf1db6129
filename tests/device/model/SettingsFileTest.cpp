// The settings file: saved bytes, the load's checks and messages, and the
// blocks a load queues for the device.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFileInfo>
#include <csignal>

#include "ModelFixture.h"
#include "device/model/Windows1252.h"
#include "widgets/MenuContent.h"

using namespace model_testing;

namespace {

// Saves and loads settings files through scripted dialogs and compares exact bytes, both in the
// file and in the queued blocks. A file has four leading lines (header, device name, model number,
// software version), then one line a control: its number, a comma and a value, or "str:" and a
// text. A load checks header and model, asks if the version differs, puts a rename into
// messageQueue when the name differs and set blocks into userSetControlQueue, then enters
// kStateSendBatchChange. A refusal or a cancel leaves both queues empty. Scripted answers are used
// in order and must be added before the call that asks.
const QString kGoldenName = QStringLiteral("R\u00e9gie A saved settings.mcf");
const QString kFilter = QStringLiteral("Korvel Settings File (*.kcf *.mcf)");

// Builds the expected block: command 26, the control number and the value with its high byte
// first, padded with zeros to the fixed length. -12 gives ff f4, and -32768 gives 80 00.
QByteArray setValue(quint8 n, qint16 value) {
  QByteArray block(Korvel::kSetControlBlockLength, '\0');
  block[0] = 26;
  block[1] = static_cast<char>(n);
  block[2] = static_cast<char>((value >> 8) & 0xFF);
  block[3] = static_cast<char>(value & 0xFF);
  return block;
}

// Builds the expected text block with command 29. toLatin1 turns a character without a Latin-1
// byte into a question mark, so "€5" is expected as "?5". The replaced range is as long as the
// text, which keeps the block length as long as the text fits.
QByteArray setString(quint8 n, const QString& text) {
  QByteArray block(Korvel::kSetControlBlockLength, '\0');
  block[0] = 29;
  block[1] = static_cast<char>(n);
  const QByteArray bytes = text.toLatin1();
  block.replace(2, bytes.size(), bytes);
  return block;
}

// The rename is as long as its name: command 9, one byte a character and a closing zero, without
// padding.
QByteArray renameMessage(const QString& name) { return QByteArray(1, 9) + name.toLatin1() + QByteArray(1, '\0'); }

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString pathOf(const QString& name) const { return QDir(folder.path()).filePath(name); }

  // The mixer under another name, its values confirmed, its pages shown.
  static std::shared_ptr<Korvel> loadTarget() {
    auto kv = makeMixer();
    // Differs from the Régie A in the golden file, so loading that file must rename the device.
    kv->name = QStringLiteral("Booth");
    kv->commControlState = Korvel::kStateRefresh;
    // Pages and controls start clean, so a dirty flag after the load was set by the load.
    for (const auto& menu : kv->KVMenus) menu->CleanMenu();
    for (const auto& control : kv->KVControls)
      if (control) control->dirty = false;
    return kv;
  }

  // A rename waits in messageQueue and control values in userSetControlQueue, so both must be
  // empty before it can be said that nothing leaves.
  static bool nothingSent(const Korvel& kv) { return kv.messageQueue.isEmpty() && kv.userSetControlQueue.isEmpty(); }

  QTemporaryDir folder;
  // GoogleTest builds a new fixture for each test, so a test begins without recorded dialogs or
  // answers left from another.
  ScriptedDialogsScope dialogs;
};

TEST_F(SettingsFile, SaveWritesTheGoldenWindows1252Lines) {
  auto kv = makeMixer();
  const QString path = pathOf(kGoldenName);
  dialogs->addAnswer(path);
  kv->SettingsSave();

  ASSERT_EQ(dialogs->records.size(), 1u);
  EXPECT_EQ(dialogs->records[0].kind, QStringLiteral("save"));
  EXPECT_EQ(dialogs->records[0].title, QStringLiteral("Save Settings"));
  EXPECT_EQ(dialogs->records[0].prompt, QStringLiteral("Save the current settings for R\u00e9gie A"));
  EXPECT_EQ(dialogs->records[0].text, kGoldenName);
  EXPECT_EQ(dialogs->records[0].buttons, QStringList{kFilter});
  const QByteArray written = readBytes(path);
  EXPECT_EQ(written, readBytes(golden(QStringLiteral("Regie A saved settings.mcf"))));
  // é and € are single Windows-1252 bytes; control 201 is never written.
  EXPECT_TRUE(written.contains("R\xe9gie A\n"));
  // The literal is split after \x80 because a hex escape takes in as many hex digits as follow,
  // and the 5 would become part of it.
  EXPECT_TRUE(written.contains("2,str:Caf\xe9 \x80" "5,str:x\n"));
  EXPECT_FALSE(written.contains("201,"));
}

// A disk that fills up mid-write: files may not grow past 40 bytes for a moment.
class FileSizeLimit {
 public:
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, as on a full disk. The handler is replaced
  // before the limit is lowered. The limit applies to the whole process, so the scope should
  // enclose the write and little else.
  explicit FileSizeLimit(rlim_t bytes) : previousHandler(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. A process without privileges can't raise a hard limit again,
    // so lowering that one would make the restore in the destructor fail.
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undone in reverse order: the limit goes back first, so there is no moment with the small limit
  // and the default, fatal handling of the signal.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);
  }

 private:
  rlimit saved{};
  void (*previousHandler)(int);
};

TEST_F(SettingsFile, AWriteCutShortLeavesTheOldFileWhole) {
  struct Writer {
    const char* what;
    std::function<void(Korvel&, const QString& path)> write;
  };
  // The three writers keep the same promise: the old file stays until the new one is complete. The
  // menu cache writer also returns false.
  const Writer writers[] = {
      {"settings", [this](Korvel& kv, const QString& path) {
         dialogs->addAnswer(path);
         kv.SettingsSave();
       }},
      {"simulator file", [](Korvel& kv, const QString& path) { kv.SimulatorSave(path); }},
      {"menu cache", [](Korvel& kv, const QString& path) { EXPECT_FALSE(kv.MenuCacheWrite(path)); }},
  };
  for (const Writer& w : writers) {
    // A folder of its own for each writer, so that the listing below shows a temporary file left
    // by that writer alone.
    QTemporaryDir own;
    const QString path = QDir(own.path()).filePath(QStringLiteral("kept"));
    ASSERT_TRUE(writeBytes(path, "the older file"));
    auto kv = makeMixer();
    {
      // The limit must be less than what each writer produces, or the write would succeed. The
      // inner block lifts it again before the checks, which may themselves print to a file.
      FileSizeLimit limit(40);
      w.write(*kv, path);
    }
    EXPECT_EQ(readBytes(path), QByteArray("the older file")) << w.what;
    // The target is the only file left, so an abandoned partial file would fail here.
    EXPECT_EQ(QDir(own.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept")}) << w.what;
  }
}

// Four leading lines and the controls 0, 5 and 200 make seven; 201 is not saved. Splitting at the
// line feeds gives eight parts, the last one empty because the seventh line is also ended.
TEST_F(SettingsFile, ControlsAt0And5And200GiveSevenLines) {
  auto kv = std::make_shared<Korvel>();
  kv->name = QStringLiteral("N");
  addControl(*kv, 0, QStringLiteral("a"), 0, -3);
  // The text holds a comma itself and is written without quoting, so a reader may split at the
  // first comma only.
  addControl(*kv, 5, QStringLiteral("b"), 10)->controlString = QStringLiteral("x,y");
  addControl(*kv, 200, QStringLiteral("c"), 10);  // a text control with empty text: value form
  addControl(*kv, 201, QStringLiteral("d"), 0);
  dialogs->addAnswer(pathOf(QStringLiteral("seven.mcf")));
  kv->SettingsSave();
  const QList<QByteArray> lines = readBytes(pathOf(QStringLiteral("seven.mcf"))).split('\n');
  ASSERT_EQ(lines.size(), 8);  // seven lines, each ended by a line feed
  EXPECT_EQ(lines[4], "0,-3");
  EXPECT_EQ(lines[5], "5,str:x,y");
  EXPECT_EQ(lines[6], "200,0");
  EXPECT_EQ(lines[7], "");
}

// With no scripted answer the save dialog counts as cancelled, and no file appears.
TEST_F(SettingsFile, SaveCancelledWritesNothing) {
  auto kv = makeMixer();
  kv->SettingsSave();
  ASSERT_EQ(dialogs->records.size(), 1u);
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Slashes, backslashes and control characters become one underscore each: "../A/B\C" and a 0x01
// give ".._A_B_C_". The dots may stay, since without a separator they are only part of a name.
TEST_F(SettingsFile, SuggestedNameCannotNameAnotherFolder) {
  auto kv = makeMixer();
  kv->name = QStringLiteral("../A/B\\C\x01");
  kv->SettingsSave();
  ASSERT_EQ(dialogs->records.size(), 1u);
  EXPECT_EQ(dialogs->records[0].text, QStringLiteral(".._A_B_C_ saved settings.mcf"));
}

TEST_F(SettingsFile, LoadRenamesThenQueuesOneBlockPerLine) {
  auto kv = loadTarget();
  dialogs->addAnswer(golden(QStringLiteral("Regie A saved settings.mcf")));
  kv->SettingsLoad();

  ASSERT_EQ(dialogs->records.size(), 1u);
  EXPECT_EQ(dialogs->records[0].kind, QStringLiteral("open"));
  EXPECT_EQ(dialogs->records[0].title, QStringLiteral("Load a Korvel Settings File\u2026"));
  EXPECT_EQ(dialogs->records[0].buttons, QStringList{kFilter});

  EXPECT_EQ(kv->messageQueue, QList<QByteArray>{renameMessage(QStringLiteral("R\u00e9gie A"))});
  // Control 9 is an action button: its line sends nothing.
  const QList<QByteArray> expected{setValue(0, -12),
                                   setValue(1, 1),
                                   setString(2, QStringLiteral("Caf\u00e9 \u20ac5,str:x")),
                                   setValue(3, 0),
                                   setValue(4, 41),
                                   setValue(200, 5)};
  EXPECT_EQ(kv->userSetControlQueue, expected);
  EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
  for (const auto& menu : kv->KVMenus) {
    EXPECT_TRUE(menu->dirty);
    EXPECT_EQ(menu->content->y(), KVMenu::kPageParkedTop);
  }
  // Control 9 is marked dirty although its line sends nothing. 201 has no line in the file and
  // stays clean.
  for (qint64 n : {0, 1, 2, 3, 4, 9, 200}) EXPECT_TRUE(kv->KVControls[n]->dirty) << n;
  EXPECT_FALSE(kv->KVControls[201]->dirty);
}

TEST_F(SettingsFile, RoundTripSendsBackTheSavedValues) {
  auto source = makeMixer();
  // The lowest value a qint16 holds, to show that the sign and the full range survive the way
  // through text and back.
  source->KVControls[0]->controlValueCurrent = -32768;
  source->KVControls[3]->controlValueCurrent = 1;
  source->KVControls[2]->controlString = QStringLiteral("Studio \u00bd");
  dialogs->addAnswer(pathOf(QStringLiteral("trip.mcf")));
  source->SettingsSave();

  auto kv = loadTarget();
  // The comparison ignores case for accented letters too: RÉGIE A equals Régie A, so no rename is
  // queued.
  kv->name = source->name.toUpper();  // same name, other letter case: no rename
  dialogs->addAnswer(pathOf(QStringLiteral("trip.mcf")));
  kv->SettingsLoad();
  EXPECT_TRUE(kv->messageQueue.isEmpty());
  const QList<QByteArray> expected{setValue(0, -32768), setValue(1, 1), setString(2, QStringLiteral("Studio \u00bd")),
                                   setValue(3, 1),      setValue(4, 41), setValue(200, 5)};
  EXPECT_EQ(kv->userSetControlQueue, expected);
}

// The cases cover a wrong header, too few lines, no content and another model. The message quotes
// the file name without its folder, and cuts a model text from the file to 40 characters and an
// ellipsis, so a damaged file can't fill the screen.
TEST_F(SettingsFile, RefusalsShowTheirMessageAndSendNothing) {
  const QString header = QStringLiteral("Saved by Korvel Control, Version: 3.2.1 (v849)\n");
  struct Case {
    const char* what;
    QString fileName;
    QByteArray bytes;
    QString message;
  };
  const Case cases[] = {
      {"foreign header", QStringLiteral("notes.mcf"), QByteArray("Hello\nR\nX1\n2.1\n0,1\n"),
       QStringLiteral("The file \"notes.mcf\" is not a valid Korvel Saved Settings File.")},
      {"three lines", QStringLiteral("short.mcf"), (header + QStringLiteral("R\nX1\n")).toUtf8(),
       QStringLiteral("The file \"short.mcf\" is not a valid Korvel Saved Settings File.")},
      {"empty", QStringLiteral("empty.mcf"), QByteArray(),
       QStringLiteral("The file \"empty.mcf\" is not a valid Korvel Saved Settings File.")},
      {"other model", QStringLiteral("other.kcf"), (header + QStringLiteral("R\nX2\n2.1\n0,1\n")).toUtf8(),
       QStringLiteral("The file \"other.kcf\" is for a X2, and cannot be used with this X1")},
      {"huge model line", QStringLiteral("huge.mcf"), (header + QStringLiteral("R\n") + QString(100000, u'M') +
                                                      QStringLiteral("\n2.1\n0,1\n")).toUtf8(),
       QStringLiteral("The file \"huge.mcf\" is for a ") + QString(40, u'M') +
           QStringLiteral("\u2026, and cannot be used with this X1")},
  };
  for (const Case& c : cases) {
    auto kv = loadTarget();
    const QString path = pathOf(c.fileName);
    ASSERT_TRUE(writeBytes(path, c.bytes));
    // The dialogs belong to the fixture and outlast a round of the loop, so old records must go
    // before they are counted.
    dialogs->records.clear();
    dialogs->addAnswer(path);
    kv->SettingsLoad();

    // Three records: the open dialog, a beep and the message.
    ASSERT_EQ(dialogs->records.size(), 3u) << c.what;
    EXPECT_EQ(dialogs->records[1].kind, QStringLiteral("beep")) << c.what;
    EXPECT_EQ(dialogs->records[2].kind, QStringLiteral("message")) << c.what;
    EXPECT_EQ(dialogs->records[2].text, c.message) << c.what;
    EXPECT_EQ(dialogs->records[2].buttons, QStringList{QStringLiteral("OK")}) << c.what;
    EXPECT_TRUE(nothingSent(*kv)) << c.what;
    EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh) << c.what;
    EXPECT_FALSE(kv->KVMenus[0]->dirty) << c.what;
  }
}

// A folder exists but can't be opened as a file. The user sees the same message as for a foreign
// file, and one log line is written.
TEST_F(SettingsFile, AFileThatCannotBeReadIsRefused) {
  auto kv = loadTarget();
  LogCapture log;
  dialogs->addAnswer(folder.path());  // a folder, not a file
  kv->SettingsLoad();
  ASSERT_EQ(dialogs->records.size(), 3u);
  EXPECT_TRUE(dialogs->records[2].text.endsWith(QStringLiteral(" is not a valid Korvel Saved Settings File.")));
  EXPECT_TRUE(nothingSent(*kv));
  EXPECT_EQ(log.lines.size(), 1);
}

TEST_F(SettingsFile, OpenCancelledResumesTheLink) {
  auto kv = loadTarget();
  // Idle is set by hand, so the refresh state checked after the cancelled dialog must come from
  // SettingsLoad. Without that step the link would stay idle.
  kv->commControlState = Korvel::kStateIdle;
  kv->SettingsLoad();
  EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh);
  EXPECT_TRUE(nothingSent(*kv));
}

TEST_F(SettingsFile, AnotherSoftwareVersionAsksFirst) {
  const QString question = QStringLiteral(
      "The file \"old.mcf\" has a different software version than the selected Korvel. Loading these settings "
      "could have unexpected results. Do you want to proceed?");
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("old.mcf")),
                         "saved by korvel, Version: 1.0\nBooth\nx1\n1.9\n0,7\n"));
  for (const QString& answer : {QStringLiteral("No"), QStringLiteral("Yes")}) {
    auto kv = loadTarget();
    dialogs->records.clear();
    dialogs->addAnswer(pathOf(QStringLiteral("old.mcf")));
    // The second answer goes to the question, as the first one is used up by the open dialog.
    dialogs->addAnswer(answer);
    kv->SettingsLoad();
    ASSERT_EQ(dialogs->records.size(), 3u);
    EXPECT_EQ(dialogs->records[1].kind, QStringLiteral("beep"));
    EXPECT_EQ(dialogs->records[2].text, question);
    EXPECT_EQ(dialogs->records[2].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    if (answer == QStringLiteral("No")) {
      EXPECT_TRUE(nothingSent(*kv));
      EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh);
    } else {
      EXPECT_EQ(kv->userSetControlQueue, QList<QByteArray>{setValue(0, 7)});
      EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
    }
  }
}

// Only the file dialog gets an answer. A question closed without a choice must not change the
// device, so its default is No.
TEST_F(SettingsFile, TheQuestionDefaultsToNo) {
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("old.mcf")), "Saved by Korvel\nBooth\nX1\n1.9\n0,7\n"));
  auto kv = loadTarget();
  dialogs->addAnswer(pathOf(QStringLiteral("old.mcf")));
  kv->SettingsLoad();  // the question gets its default button
  EXPECT_EQ(dialogs->records.back().answer, QStringLiteral("No"));
  EXPECT_TRUE(nothingSent(*kv));
}

TEST_F(SettingsFile, LinesNamingNoControlAreSkippedAndLogged) {
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("odd.mcf")),
                         "Saved by Korvel\r\nBooth\r\nX1\r\n2.1\r\n300,5\r\n7,1\r\nno comma\r\n\r\n-1,4\r\n"
                         "3.9,1\r\n2,str:\r\n"));
  auto kv = loadTarget();
  dialogs->addAnswer(pathOf(QStringLiteral("odd.mcf")));
  LogCapture log;
  kv->SettingsLoad();
  // Numbers are cut toward zero; an empty stored text is still a text.
  EXPECT_EQ(kv->userSetControlQueue, (QList<QByteArray>{setValue(3, 1), setString(2, QString())}));
  EXPECT_EQ(log.lines, (QStringList{
                           QStringLiteral("_ERR: SettingsLoad(): Line 5 skipped: no control 300 in X1"),
                           QStringLiteral("_ERR: SettingsLoad(): Line 6 skipped: no control 7 in X1"),
                           QStringLiteral("_ERR: SettingsLoad(): Line 7 skipped: no control number and value."),
                           QStringLiteral("_ERR: SettingsLoad(): Line 8 skipped: no control number and value."),
                           QStringLiteral("_ERR: SettingsLoad(): Line 9 skipped: no control -1 in X1"),
                       }));
  EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
}

// The file is Windows-1252 but the device gets Latin-1, and the two differ: Œ and € have a byte in
// the file and none on the wire, so they are sent as question marks. Lengths are counted in those
// single bytes, 38 for a name and 37 for a control text.
TEST_F(SettingsFile, TextsGoAsOneByteACharacterCutToTheirBlock) {
  struct Case {
    const char* what;
    QString name, text;        // as the file holds them
    QString sentName, sentText;  // as the device gets them
  };
  const QString accented = QStringLiteral("B\u00fchne S\u00fcd");
  const Case cases[] = {
      {"accented letters fit whole", accented, accented, accented, accented},
      {"a name of 45 letters is cut to 38, a text of 50 to 37", QString(45, QChar(0xE9)), QString(50, QChar(0xFC)),
       QString(38, QChar(0xE9)), QString(37, QChar(0xFC))},
      {"no single byte: a question mark", QStringLiteral("\u0152uvre"), QStringLiteral("5 \u20ac"),
       QStringLiteral("?uvre"), QStringLiteral("5 ?")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("texts.mcf")),
                           Windows1252::encode(QStringLiteral("Saved by Korvel\n") + c.name +
                                               QStringLiteral("\nX1\n2.1\n2,str:") + c.text + QStringLiteral("\n"))));
    auto kv = loadTarget();
    dialogs->addAnswer(pathOf(QStringLiteral("texts.mcf")));
    kv->SettingsLoad();
    EXPECT_EQ(kv->messageQueue, QList<QByteArray>{renameMessage(c.sentName)}) << c.what;
    EXPECT_EQ(kv->userSetControlQueue, QList<QByteArray>{setString(2, c.sentText)}) << c.what;
  }
}

// Four lines are enough for a valid file, whereas three are refused. With no control line after
// them the load still succeeds, marks the menu dirty and enters the batch state with both queues
// empty.
TEST_F(SettingsFile, AFileEndingWithTheVersionLineQueuesNothingButTheBatchState) {
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("bare.mcf")), "Saved by Korvel\nBooth\nX1\n2.1\n"));
  auto kv = loadTarget();
  dialogs->addAnswer(pathOf(QStringLiteral("bare.mcf")));
  LogCapture log;
  kv->SettingsLoad();
  EXPECT_TRUE(nothingSent(*kv));
  EXPECT_TRUE(log.lines.isEmpty());
  EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
  EXPECT_TRUE(kv->KVMenus[0]->dirty);
}

TEST(Windows1252, EncodesAndDecodesTheCodePage) {
  // é and ½ have the same byte as in Latin-1, e9 and bd. € and œ lie at 80 and 9c, where Latin-1
  // has control characters, so these two tell the encodings apart.
  EXPECT_EQ(Windows1252::encode(QStringLiteral("\u00e9\u20ac\u00bd\u0153x")), QByteArray("\xe9\x80\xbd\x9cx"));
  // The second character takes two UTF-16 units but is one character, so it gives a single
  // question mark: two marks and the a, three bytes in all.
  EXPECT_EQ(Windows1252::encode(QStringLiteral("\u4e2d\U0001F600a")), QByteArray("??a"));
  EXPECT_EQ(Windows1252::decode(QByteArray("\xe9\x80\xbd\x9cx")), QStringLiteral("\u00e9\u20ac\u00bd\u0153x"));
  // 0x81 has no Windows-1252 character and keeps its Latin-1 meaning.
  EXPECT_EQ(Windows1252::decode(QByteArray("a\x81" "b")), QStringLiteral("a\u0081b"));
}

}  // namespace
