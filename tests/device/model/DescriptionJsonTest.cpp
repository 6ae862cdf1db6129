// The device description JSON: writer order, reader, logged failures.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "widgets/MenuContent.h"

using namespace model_testing;
using Json = nlohmann::ordered_json;

namespace {

// Json is the ordered variant, so iteration follows the order of insertion. With plain
// nlohmann::json the keys would come back sorted and the check of the top-level order would mean
// nothing.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(DescriptionJsonWriter, KeepsTheFixedKeyOrderAndWritesAllSlots) {
  auto kv = makeMixer();
  const Json json = kv->JSON();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"format", "modelNumber", "modelName", "name", "swVersion",
                                                    "hwVersion", "serialNumber", "menu", "control"}));
  // An assertion that stops the test, because the lines below index into this array and reading
  // past its end is undefined on a const value.
  ASSERT_EQ(json["control"].size(), 256u);
  // A control's position in the array is its slot, so an unused slot has to be written as null and
  // not skipped.
  EXPECT_TRUE(json["control"][5].is_null());
  EXPECT_EQ(keysOf(json["control"][0]),
            (std::vector<std::string>{"decimalPlaces", "enabled", "modifiable", "name", "number", "pui", "string",
                                      "tui", "type", "unitName", "valueCurrent", "valueDefault", "valueList",
                                      "valueMax", "valueMin"}));
  EXPECT_EQ(keysOf(json["menu"][0]), (std::vector<std::string>{"name", "controlNumber"}));
  EXPECT_EQ(json["menu"][0]["controlNumber"], Json::parse("[0,1,255,2]"));
  EXPECT_EQ(json["control"][0]["valueCurrent"], -12);
  // Device texts travel as UTF-8 in the JSON form.
  EXPECT_EQ(json["name"].get<std::string>(), std::string("R\xc3\xa9gie A"));
}

// Even with nothing to describe, the array keeps its full length, while the menu list is written
// as an empty array and not left out.
TEST(DescriptionJsonWriter, ADeviceWithoutControlsWrites256Nulls) {
  auto kv = std::make_shared<Korvel>();
  const Json json = kv->JSON();
  ASSERT_EQ(json["control"].size(), 256u);
  for (const Json& entry : json["control"]) EXPECT_TRUE(entry.is_null());
  EXPECT_TRUE(json["menu"].is_array());
  EXPECT_TRUE(json["menu"].empty());
}

TEST(DescriptionJson, RoundTripIntoASimulatedDevice) {
  auto source = makeMixer();
  // The writer has no key for either display field. They get values other than 0 here so that the
  // zeros expected in the copy show they did not travel.
  source->KVMenus[1]->menuDisplay = 2;
  source->KVControls[3]->controlDisplay = 1;
  auto copy = std::make_shared<Korvel>();
  // Must be set before SetJSON: a simulated device takes name, version and current values from the
  // JSON, which a real one does not.
  copy->simulated = true;
  copy->SetJSON(source->JSON());

  EXPECT_EQ(copy->modelNumber, source->modelNumber);
  EXPECT_EQ(copy->modelName, source->modelName);
  EXPECT_EQ(copy->name, source->name);
  EXPECT_EQ(copy->swVersion, source->swVersion);
  // These two are not copied: a simulated device gets fixed texts in place of the source's
  // hardware version and serial number.
  EXPECT_EQ(copy->hwVersion, QStringLiteral("Simulated"));
  EXPECT_EQ(copy->serialNumber, QStringLiteral("N/A"));

  ASSERT_EQ(copy->KVMenus.size(), source->KVMenus.size());
  for (size_t m = 0; m < copy->KVMenus.size(); ++m) {
    const auto& got = copy->KVMenus[m];
    EXPECT_EQ(got->menuName, source->KVMenus[m]->menuName);
    EXPECT_EQ(got->controlNumbers, source->KVMenus[m]->controlNumbers);
    EXPECT_EQ(got->menuNumber, m);
    EXPECT_EQ(got->menuDisplay, 0);
    // Stays 0 although controlNumbers has been filled, so the count is not derived from that list.
    EXPECT_EQ(got->controlCount, 0);
    EXPECT_EQ(got->owner(), copy);
    EXPECT_TRUE(got->content);
  }
  for (int n = 0; n < Korvel::kControlSlots; ++n) {
    const auto& want = source->KVControls[n];
    const auto& got = copy->KVControls[n];
    // Empty slots must match too. Stopping on a mismatch also protects the comparisons below from
    // reading through a null pointer.
    ASSERT_EQ(bool(got), bool(want)) << n;
    if (!want) continue;
    EXPECT_EQ(got->controlNumber, want->controlNumber);
    EXPECT_EQ(got->controlName, want->controlName);
    EXPECT_EQ(got->controlPUI, want->controlPUI);
    EXPECT_EQ(got->controlTUI, want->controlTUI);
    EXPECT_EQ(got->controlType, want->controlType);
    EXPECT_EQ(got->controlDecimalPlaces, want->controlDecimalPlaces);
    EXPECT_EQ(got->controlEnabled, want->controlEnabled);
    EXPECT_EQ(got->controlModifiable, want->controlModifiable);
    EXPECT_EQ(got->controlUnitName, want->controlUnitName);
    EXPECT_EQ(got->controlString, want->controlString);
    EXPECT_EQ(got->controlValueCurrent, want->controlValueCurrent);
    EXPECT_EQ(got->controlValueDefault, want->controlValueDefault);
    EXPECT_EQ(got->controlValueMin, want->controlValueMin);
    EXPECT_EQ(got->controlValueMax, want->controlValueMax);
    EXPECT_EQ(got->controlValueList, want->controlValueList);
    // The JSON has no count key; the number comes from the length of the list.
    EXPECT_EQ(got->controlValueListCount, want->controlValueList.size());
    EXPECT_EQ(got->controlDisplay, 0);
    EXPECT_TRUE(got->simulated);
    // The values arrived with the JSON, so nothing is left to fetch; on a real device the same
    // read leaves the control dirty.
    EXPECT_FALSE(got->dirty);
  }
}

// simulated stays false here. Only the model number and model name are taken over; the identity
// fields set beforehand must survive.
TEST(DescriptionJson, ARealDeviceKeepsItsIdentityAndWaitsForItsValues) {
  auto source = makeMixer();
  auto kv = std::make_shared<Korvel>();
  kv->modelNumber = QStringLiteral("old");
  kv->name = QStringLiteral("Desk");
  kv->swVersion = QStringLiteral("9.9");
  kv->hwVersion = QStringLiteral("Z");
  kv->serialNumber = QStringLiteral("S999");
  kv->SetJSON(source->JSON());

  EXPECT_EQ(kv->modelNumber, QStringLiteral("X1"));
  EXPECT_EQ(kv->modelName, QStringLiteral("Mixer"));
  EXPECT_EQ(kv->name, QStringLiteral("Desk"));
  EXPECT_EQ(kv->swVersion, QStringLiteral("9.9"));
  EXPECT_EQ(kv->hwVersion, QStringLiteral("Z"));
  EXPECT_EQ(kv->serialNumber, QStringLiteral("S999"));
  // The mixer's value in this slot is -12, so 0 shows that the current value was not taken from
  // the JSON. The dirty flag marks it as still to come.
  EXPECT_EQ(kv->KVControls[0]->controlValueCurrent, 0);
  EXPECT_EQ(kv->KVControls[2]->controlString, QString());
  EXPECT_TRUE(kv->KVControls[0]->dirty);
  EXPECT_FALSE(kv->KVControls[0]->simulated);
}

// Byte fields keep the value modulo 256: 257 becomes 1 and 258 becomes 2. The 16-bit default wraps
// to 40000 - 65536 = -25536. The header has no hardware version or serial number, and the menus
// are read all the same.
TEST(DescriptionJson, NarrowFieldsKeepTheirLowBits) {
  const Json json = Json::parse(R"({"format":1,"modelNumber":"M","modelName":"N","name":"n","swVersion":"1",
    "menu":[{"name":"A","controlNumber":[300,255,-4,7.9]}],
    "control":[{"decimalPlaces":257,"enabled":true,"modifiable":false,"name":"c","number":258,"pui":4,
      "string":"s","tui":1,"type":5,"unitName":"u","valueCurrent":-1,"valueDefault":40000,
      "valueList":["a","b","c"],"valueMax":32767,"valueMin":-32768}]})");
  auto kv = std::make_shared<Korvel>();
  kv->simulated = true;
  LogCapture log;
  kv->SetJSON(json);
  ASSERT_EQ(kv->KVMenus.size(), 1u);
  // 300 is clamped; a negative entry names nothing and is dropped.
  EXPECT_EQ(kv->KVMenus[0]->controlNumbers, (std::vector<qint64>{255, 255, 7}));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: kvJSON() Invalid menu entry -4 in menu A")));
  // Found in slot 0 by its place in the array, although its own number reads 2.
  const auto& c = kv->KVControls[0];
  ASSERT_TRUE(c);
  EXPECT_EQ(c->controlDecimalPlaces, 1);
  EXPECT_EQ(c->controlNumber, 2);
  EXPECT_EQ(c->controlType, 5);
  EXPECT_EQ(c->controlValueCurrent, -1);
  EXPECT_EQ(c->controlValueDefault, -25536);
  EXPECT_EQ(c->controlValueListCount, 3);
  EXPECT_EQ(c->controlValueMin, -32768);
}

// A small description that the reader cases each spoil in one place, so a logged line can be
// traced to that one change.
Json minimal() {
  return Json::parse(R"({"format":1,"modelNumber":"M","modelName":"N","name":"n","swVersion":"1",
    "hwVersion":"h","serialNumber":"s","menu":[{"name":"A","controlNumber":[0]}],"control":[null]})");
}

TEST(DescriptionJsonReader, LogsEachBrokenCaseAndKeepsWhatWasRead) {
  // One broken description and what must be left after reading it: menus is the number of menus on
  // the device, and headerRead tells whether the model number was already replaced. The reader
  // goes through format, header, menus and controls in that order, so a later fault leaves more
  // behind. A missing model name still counts as headerRead, because the model number is stored
  // before the fault is met.
  struct Case {
    const char* what;
    std::function<void(Json&)> spoil;
    QString logLine;
    size_t menus;
    bool headerRead;
  };
  // A well-formed control, captured by value in the cases that need one, so that spoiling it in
  // one case does not touch the others.
  Json control = makeMixer()->JSON()["control"][0];
  const std::vector<Case> cases = {
      {"no format", [](Json& j) { j.erase("format"); }, "kvJSON() Missing Format!", 0, false},
      {"format 2", [](Json& j) { j["format"] = 2; }, "kvJSON() Unsupported Format 2", 0, false},
      {"format text", [](Json& j) { j["format"] = "one"; }, "kvJSON() Unsupported Format one", 0, false},
      {"no model name", [](Json& j) { j.erase("modelName"); }, "kvJSON() Missing or broken header", 0, true},
      {"no menus", [](Json& j) { j.erase("menu"); }, "kvJSON() No Menus.", 0, true},
      {"menus object", [](Json& j) { j["menu"] = Json::object(); }, "kvJSON() Menus not an array!?", 0, true},
      {"controls object", [](Json& j) { j["control"] = Json::object(); }, "kvJSON() Controls not an array!?", 1,
       true},
      {"257 controls",
       [control](Json& j) {
         j["control"] = Json::array();
         // Indexes run from 0 to 256 and the last has no slot. All entries are copies of control
         // 0, so the 256 in the log is the array position and not the control's number.
         for (int i = 0; i < 257; ++i) j["control"].push_back(control);
       },
       "kvJSON() Invalid controlnumber! 256", 1, true},
      {"no controls", [](Json& j) { j.erase("control"); }, "kvJSON() No Controls.", 1, true},
      {"menu without name", [](Json& j) { j["menu"][0].erase("name"); }, "kvJSON() Broken menu 0", 0, true},
      {"control without pui",
       [control](Json& j) {
         j["control"] = Json::array({control});
         j["control"][0].erase("pui");
       },
       "kvJSON() Broken control 0", 1, true},
  };
  for (const Case& c : cases) {
    Json json = minimal();
    c.spoil(json);
    // A new device for each case, so menus or controls from an earlier case cannot satisfy the
    // checks.
    auto kv = std::make_shared<Korvel>();
    kv->modelNumber = QStringLiteral("before");
    LogCapture log;
    kv->SetJSON(json);
    // Comparing the whole list demands exactly one line: the reader must not log follow-up errors
    // after the first.
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("_ERR: ") + c.logLine}) << c.what;
    EXPECT_EQ(kv->KVMenus.size(), c.menus) << c.what;
    EXPECT_EQ(kv->modelNumber, c.headerRead ? QStringLiteral("M") : QStringLiteral("before")) << c.what;
    // The one case where valid controls come before the fault: slots filled up to then are kept.
    // In the others no control was stored.
    if (std::string(c.what) == "257 controls") {
      EXPECT_TRUE(kv->KVControls[255]);
    } else {
      EXPECT_FALSE(kv->KVControls[0]) << c.what;
    }
  }
}

TEST(DescriptionJsonReader, NullEntriesLeaveTheirSlots) {
  auto kv = makeMixer();
  const auto before = kv->KVControls[5];
  Json json = minimal();
  // Two nulls cover slots 0 and 1, while slot 5 lies beyond the end of the array.
  json["control"] = Json::array({nullptr, nullptr});
  kv->KVMenus.clear();
  kv->SetJSON(json);
  // The JSON holds no control at all, so this name can only be the mixer's own: a null entry does
  // not clear its slot.
  EXPECT_EQ(kv->KVControls[0]->controlName, QStringLiteral("Gain"));
  EXPECT_EQ(kv->KVControls[5], before);
}

}  // namespace
