#include "ControlAudLevel.h"

namespace {
// Flags of the assignment control: channels 1 to 4, then Tie (16) and
// Invert (32), then channels 5 to 8.
constexpr int kChannelWeights[] = {1, 2, 4, 8, 64, 128, 256, 512};

constexpr QSize kSmallToggle(20, 20);
constexpr QSize kWideToggle(35, 20);
constexpr int kColumnLeft = 66;
constexpr int kSecondColumnLeft = 89;
constexpr int kWideColumnLeft = 70;
constexpr int kRowTops[] = {76, 99, 122, 145};

// A single column of "Ch i" toggles.
QVector<ControlAudLevelBase::ChannelToggle> Column(int count) {
  QVector<ControlAudLevelBase::ChannelToggle> toggles;
  for (int i = 0; i < count; ++i)
    toggles.push_back({QStringLiteral("Ch %1").arg(i + 1), QPoint(kWideColumnLeft, kRowTops[i]), kChannelWeights[i]});
  return toggles;
}

// Eight "i" toggles, numbered left to right, then downwards.
QVector<ControlAudLevelBase::ChannelToggle> TwoColumns() {
  QVector<ControlAudLevelBase::ChannelToggle> toggles;
  for (int i = 0; i < 8; ++i)
    toggles.push_back({QString::number(i + 1), QPoint(i % 2 ? kSecondColumnLeft : kColumnLeft, kRowTops[i / 2]),
                       kChannelWeights[i]});
  return toggles;
}
}  // namespace

ControlAudLevel8::ControlAudLevel8()
    : ControlAudLevelBase(Layout{QStringLiteral("AudLevel8"), kSmallToggle, TwoColumns()}) {}

ControlAudLevel::ControlAudLevel() : ControlAudLevelBase(Layout{QStringLiteral("AudLevel"), kWideToggle, Column(4)}) {}

ControlAudLevel2::ControlAudLevel2()
    : ControlAudLevelBase(Layout{QStringLiteral("AudLevel"), kWideToggle, Column(2)}) {}
