#pragma once
// The settings of an alarm manager: which priorities it evaluates, how its view looks,
// its sound and history options, the list font and the alarm definitions. The record is
// stored byte for byte (2284 bytes); in memory the font and the definitions are held
// beside it, and their two reference fields in the record are written as zero.
//
// Stream block: the record, the list font as a font block, then the groups in the form of
// AlarmDefs::TTagGroupList::SaveGroups. GUI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/canvas/Canvas.h"
#include "platform/data/Stream.h"
#include "scheme/tables/AlarmDefs.h"

namespace AlarmSettings {

// Shown-column bits.
constexpr uint8_t scDate = 1;
constexpr uint8_t scTime = 2;
constexpr uint8_t scGroup = 4;
constexpr uint8_t scValue = 8;

constexpr int32_t kMaxHistoryDepth = 10000;

#pragma pack(push, 1)
struct TPriorityColors {
    int32_t AlarmText;
    int32_t AlarmBack;
    int32_t WarningText;
    int32_t WarningBack;
    uint8_t Reserved[20];
};

struct TSettingsRecord {
    uint8_t ShowAlarms;
    uint8_t ShowWarnings;
    uint8_t SortOrder;    // 0 date, 1 group, 2 priority, 3 message
    uint16_t Priorities;  // evaluated priorities: bit n = priority n
    uint8_t ControlPanel;
    uint8_t HeaderPanel;
    uint8_t HelpPanel;
    uint8_t ShowMilliseconds;
    uint8_t GridLines;
    uint8_t HistoryPage;
    uint8_t Pad1;
    int32_t HistoryDepth;  // 0..10000
    uint8_t WholeWindow;
    uint8_t Columns;  // sc* bits
    uint8_t Pad2[2];
    int32_t DateWidth;
    int32_t TimeWidth;
    int32_t GroupWidth;
    int32_t ValueWidth;
    TPriorityColors Colors[10];
    uint8_t NoColorDesign;
    uint8_t SoundsEnabled;
    uint8_t Reserved1[6];
    int32_t SoundThreshold;  // lowest priority that sounds, 0..9
    uint8_t Reserved2[8];
    int32_t ActiveListColor;
    int32_t HistoryListColor;
    int32_t ControlPanelColor;
    uint8_t UseDefaultSound;
    uint8_t UseDefaultHelp;
    uint8_t HistoryFileName[256];  // ShortString[255], stored trimmed
    uint8_t Reserved3[1578];
    uint8_t KeepHistory;
    uint8_t CaptionPanel;
    uint8_t Reserved4[10];
    uint32_t FontRef;    // the font in memory; stored as zero
    uint32_t GroupsRef;  // the definitions in memory; stored as zero
};
#pragma pack(pop)
static_assert(sizeof(TPriorityColors) == 36);
static_assert(sizeof(TSettingsRecord) == 2284);
static_assert(offsetof(TSettingsRecord, Priorities) == 3);
static_assert(offsetof(TSettingsRecord, ControlPanel) == 5);
static_assert(offsetof(TSettingsRecord, HistoryPage) == 10);
static_assert(offsetof(TSettingsRecord, HistoryDepth) == 12);
static_assert(offsetof(TSettingsRecord, WholeWindow) == 16);
static_assert(offsetof(TSettingsRecord, Columns) == 17);
static_assert(offsetof(TSettingsRecord, DateWidth) == 20);
static_assert(offsetof(TSettingsRecord, ValueWidth) == 32);
static_assert(offsetof(TSettingsRecord, Colors) == 36);
static_assert(offsetof(TSettingsRecord, NoColorDesign) == 396);
static_assert(offsetof(TSettingsRecord, SoundsEnabled) == 397);
static_assert(offsetof(TSettingsRecord, SoundThreshold) == 404);
static_assert(offsetof(TSettingsRecord, ActiveListColor) == 416);
static_assert(offsetof(TSettingsRecord, HistoryListColor) == 420);
static_assert(offsetof(TSettingsRecord, ControlPanelColor) == 424);
static_assert(offsetof(TSettingsRecord, UseDefaultSound) == 428);
static_assert(offsetof(TSettingsRecord, UseDefaultHelp) == 429);
static_assert(offsetof(TSettingsRecord, HistoryFileName) == 430);
static_assert(offsetof(TSettingsRecord, Reserved3) == 686);
static_assert(offsetof(TSettingsRecord, KeepHistory) == 2264);
static_assert(offsetof(TSettingsRecord, CaptionPanel) == 2265);
static_assert(offsetof(TSettingsRecord, FontRef) == 2276);
static_assert(offsetof(TSettingsRecord, GroupsRef) == 2280);

// The list font of a new manager.
Canvas::TFont DefaultFont();

class TAlarmManagerSettings {
public:
    // InitSettings: the defaults, a default font and no definitions.
    TAlarmManagerSettings();
    // CopySettings: the record, and a font and definitions of its own (index not built).
    TAlarmManagerSettings(const TAlarmManagerSettings& other);
    TAlarmManagerSettings& operator=(const TAlarmManagerSettings& other);

    // Back to the defaults (InitSettings).
    void Init();

    bool Write(Stream::TStream* stream) const;
    // The record, the font and the groups; False when any part cannot be read. The font is
    // then a default one when its block was bad and the groups hold what was read.
    bool Read(Stream::TStream* stream);

    bool PriorityEvaluated(int32_t priority) const
    {
        return priority >= 0 && priority <= 15 && (Record.Priorities >> priority) & 1;
    }
    std::string HistoryFileName() const;
    // Stored trimmed.
    void SetHistoryFileName(const std::string& name);

    TSettingsRecord Record{};
    Canvas::TFont Font;
    std::unique_ptr<AlarmDefs::TTagGroupList> Groups = std::make_unique<AlarmDefs::TTagGroupList>();
};

}  // namespace AlarmSettings
