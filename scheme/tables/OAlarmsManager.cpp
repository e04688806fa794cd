#include "scheme/tables/OAlarmsManager.h"

#include <QTreeWidget>

#include <cmath>
#include <filesystem>

#include "core/CNApi.h"
#include "kit/base/ProjectFolder.h"
#include "platform/format/DateTime.h"
#include "scheme/tables/AlarmsDataEditor.h"
#include "scheme/tables/FileData.h"
#include "scheme/tables/PAlarmsFrame.h"

namespace OAlarmsManager {

namespace {

// One running number for all alarm views of the library.
int32_t NextViewNumber()
{
    static int32_t number = 0;
    return ++number;
}

}  // namespace

TAlarmsManagerElement::TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info)
    : TWinElement(owner, info)
{
    Construct(false);
    if (!Design())
        FView->OnBackgroundClick = [this] { ClickOwnerAtCorner(); };
    FProjectFolder = ProjectFolder::GetProjectFolder();
}

TAlarmsManagerElement::TAlarmsManagerElement(QWidget* owner, const Element::TElementCreateInfo& info,
                                             const Element::TRect& r, const Element::TPoint& a,
                                             const Element::TPoint& b)
    : TWinElement(owner, info, r, a, b)
{
    Construct(true);
    FView->setWindowTitle(QStringLiteral("AlarmManager"));
    FView->ShowSampleAlarms();
}

void TAlarmsManagerElement::Construct(bool parked)
{
    FView = new AlarmView::TAlarmViewDialog(FOwner, Clock());
    FView->setObjectName(QStringLiteral("AlarmViewDialog%1").arg(NextViewNumber()));
    AttachControl(FView, parked);
    FView->HistoryListView->clear();
}

TAlarmsManagerElement::~TAlarmsManagerElement()
{
    SaveHistory();
}

QRect TAlarmsManagerElement::ControlRect() const
{
    if (Design())
        return TWinElement::ControlRect();
    const Element::TRect& b = FBounds;
    return QRect(b.Left, b.Top, std::max(0, b.Right - b.Left), std::max(0, b.Bottom - b.Top));
}

QImage TAlarmsManagerElement::CaptureControl()
{
    return FView->Picture().Image();
}

bool TAlarmsManagerElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const bool result = TElement::TagValueChanged(entry);
    const AlarmLists::TChange change = FView->State().Evaluate(entry);
    if (change != AlarmLists::TChange::None)
        FView->UpdateButtons();
    if (change == AlarmLists::TChange::Ended)
        ++FEndedThisRun;
    return result;
}

bool TAlarmsManagerElement::SetSuspended(bool suspended)
{
    const bool result = TWinElement::SetSuspended(suspended);
    if (!suspended && !Design() && !FStarted) {
        FStarted = true;
        EvaluateCurrentValues();
    }
    return result;
}

// Beside the value notices, the values current at the start are evaluated once: a tag
// that does not change after the scheme opens sends no notice, and an alarm already
// standing would otherwise never be raised.
void TAlarmsManagerElement::EvaluateCurrentValues()
{
    const DateTime::TTimeStamp now = NowStamp();
    for (int32_t i = 0; i < FTags.GetCount(); ++i) {
        const VarBase::TVarEntry* tag = FTags.Item(i);
        float value = 0;
        CoreRecords::TTimeStamp stamp{};
        if (tag->Id < 0 || CNGetVariableValue(tag->Id, &value, &stamp) != 0)
            continue;
        TagValueChanged(CoreRecords::TTagValueEntry{tag->Id, value, tag->Value, now.Time, now.Date});
    }
}

bool TAlarmsManagerElement::PollTags(bool)
{
    return false;
}

void TAlarmsManagerElement::ApplySettings()
{
    FView->ApplySettings();
    const AlarmSettings::TSettingsRecord& s = Settings().Record;
    const Bitmap::TBitmap* background = FInfo.Background;
    if (s.WholeWindow && background && !background->Empty()) {
        if (Design()) {
            FBounds = Element::TRect{0, 0, background->Width(), background->Height()};
            PlaceControl();
        } else {
            // Filled to the panel's origin, then back to the element's own size.
            FView->setGeometry(0, 0, std::max(0, FBounds.Right - FBounds.Left),
                               std::max(0, FBounds.Bottom - FBounds.Top));
        }
    }
    ReleaseSnapshot();
    FView->OnResizeFrame();
}

bool TAlarmsManagerElement::EditProperties(QWidget* owner)
{
    if (!PAlarmsFrame::ShowAlarmsProperties(owner, Settings()))
        return false;
    std::string message;
    Settings().Groups->RebuildIndex(message);
    ApplySettings();
    if (Design())
        FView->ShowSampleAlarms();
    return true;
}

bool TAlarmsManagerElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    return Settings().Write(stream);
}

void TAlarmsManagerElement::BindTags()
{
    AlarmDefs::TTagGroupList& groups = *Settings().Groups;
    FTags.SetMaxCount(1000000);
    // Ids taken from the index before any definition changes, so positions stay valid.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < groups.Index().Count; ++i)
        ids.push_back(groups.Index().At(i)->TagId);
    for (const int32_t id : ids)
        if (AlarmDefs::TAlarmDefinition* d = groups.FindByTagId(id))
            d->TagId = FTags.AddByName(AlarmDefs::Text(d->TagName));
    std::string message;
    groups.RebuildIndex(message);
}

bool TAlarmsManagerElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    // A settings block the stream cannot hold makes the scheme's record damaged.
    if (!Settings().Read(stream))
        throw Stream::EStreamError("damaged alarm manager settings block");
    std::string message;
    Settings().Groups->RebuildIndex(message);
    ApplySettings();
    if (Design())
        FView->ShowSampleAlarms();
    else
        BindTags();
    // The catalogues come from the project's files: kept only in the editor's memory they
    // would be empty in a running scheme, and no alarm would find its sound or help page.
    if (!Design())
        AlarmsDataEditor::LoadProjectCatalogues();
    Recalculate();
    if (!Design())
        ReadHistory();
    FView->SetTimerEnabled(!Design());
    return true;
}

void TAlarmsManagerElement::ReadHistory()
{
    FHistoryFile.clear();
    FHistoryDamaged = false;
    const AlarmSettings::TSettingsRecord& s = Settings().Record;
    if (!s.KeepHistory)
        return;
    const std::optional<std::string> path = AlarmLists::HistoryFilePath(Settings().HistoryFileName());
    if (!path)
        return;
    FHistoryFile = *path;
    const AlarmLists::TReadResult read = AlarmLists::ReadHistoryFile(FView->State().History, *path);
    FHistoryDamaged = read == AlarmLists::TReadResult::Damaged;
    FView->State().HistoryDirty = true;
    FView->FillHistoryView();
    FView->UpdateButtons();
}

void TAlarmsManagerElement::SaveHistory()
{
    if (Design() || FHistoryFile.empty() || !FView || !Settings().Record.KeepHistory)
        return;
    // A damaged file stays for the operator until this run has ended alarms to save.
    if (FHistoryDamaged && FEndedThisRun == 0)
        return;
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(FHistoryFile).parent_path(), ec))
        return;
    // No file is made for a history that never had an entry.
    if (FView->State().History.Count() == 0 && !std::filesystem::exists(FHistoryFile, ec))
        return;
    AlarmLists::WriteHistoryFile(FView->State().History, FHistoryFile);
}

}  // namespace OAlarmsManager
