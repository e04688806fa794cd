/*
 * Serves the current project's tags as fixed-size descriptors: one by name, id or domain, or a
 * chosen list in one block. The descriptors are built once per project into a packed set, kept in
 * Cache, and unpacked into the caller's record on demand. Calls hold the set or the project by a
 * shared pointer, so a load in another thread does not take the data away under them. A list block
 * belongs to the caller until VLFreeResource takes it back. Counts and names of domains and groups
 * are read from the project directly.
 */
#include "core/VLApi.h"

#include <sys/mman.h>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "core/TagFormat.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "platform/win/WidgetWindow.h"

namespace VLApi {

namespace {

// A caller's name or group buffer must hold this many bytes: its size is not passed in, so the
// calls below can only assume it.
constexpr size_t kNameBuffer = 301;

// Guards Blocks only. It is apart from CacheLock, so freeing a list does not wait while
// descriptors are built.
std::mutex Lock;
std::set<void*> Blocks;  // list blocks handed out and not yet freed

std::mutex CacheLock;
std::shared_ptr<const TDescriptorSet> Cache;  // the descriptors of the last project asked for

// The text fields a stored descriptor keeps in the pool, in pool order.
constexpr size_t kTextFields[4] = {
    offsetof(CoreRecords::TVariableInfo, Name), offsetof(CoreRecords::TVariableInfo, Address),
    offsetof(CoreRecords::TVariableInfo, Description), offsetof(CoreRecords::TVariableInfo, Group)};
// Entry f here and in kTextFields must describe the same field. Build keeps each length in one
// byte, so none of these fields may hold more than 255 bytes of text.
constexpr size_t kTextSizes[4] = {sizeof(CoreRecords::TVariableInfo::Name), sizeof(CoreRecords::TVariableInfo::Address),
                                  sizeof(CoreRecords::TVariableInfo::Description),
                                  sizeof(CoreRecords::TVariableInfo::Group)};
// Unpack clears all bytes before kTailAt and copies the rest as they are, so the tail must begin
// exactly where Reserved1 ends. A change of the record's layout that breaks this stops the build.
static_assert(offsetof(CoreRecords::TVariableInfo, Reserved1) + sizeof(CoreRecords::TVariableInfo::Reserved1) ==
              TDescriptorSet::kTailAt);

// Writes each tag out as a full descriptor, then splits it into the id, the four texts without
// their padding and the tail as raw bytes. Going through FillVariableInfo keeps the field rules in
// one place, so a change there reaches the packed form too.
std::shared_ptr<const TDescriptorSet> Build(std::shared_ptr<const Project::TProjectData> p)
{
    auto set = std::make_shared<TDescriptorSet>();
    set->Infos.resize(p->Tags.size());
    set->ById.reserve(p->Tags.size());
    // The pool at its full size at once (1251 texts are never longer than their UTF-8).
    size_t texts = 0;
    for (const Project::TTag& t : p->Tags)
        texts += t.Name.size() + t.Address.size() + t.Description.size() + t.Group.size();
    set->Texts.reserve(texts);
    CoreRecords::TVariableInfo info;
    for (size_t i = 0; i < p->Tags.size(); ++i) {
        FillVariableInfo(p->Tags[i], info);
        const auto* raw = reinterpret_cast<const char*>(&info);
        TDescriptorSet::TStored& stored = set->Infos[i];
        stored.Id = info.Id;
        // Only the start of the first text is kept; the others follow without gaps. With lengths
        // 5, 3, 0 and 4 they begin 0, 5, 8 and 8 bytes after TextAt.
        stored.TextAt = uint32_t(set->Texts.size());
        for (size_t f = 0; f < 4; ++f) {
            const size_t length = strnlen(raw + kTextFields[f], kTextSizes[f]);
            stored.Lengths[f] = uint8_t(length);
            set->Texts.append(raw + kTextFields[f], length);
        }
        std::memcpy(stored.Tail, raw + TDescriptorSet::kTailAt, TDescriptorSet::kTailSize);
        set->ById.emplace(p->Tags[i].Id, uint32_t(i));
    }
    set->Texts.shrink_to_fit();
    // The table for dense ids, when the id range is at most a few times the tag count;
    // of equal ids the one the map kept answers, as before.
    if (!set->ById.empty()) {
        // Taken in 64 bits, because the distance between two 32-bit ids may not fit in 32.
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (const auto& [id, index] : set->ById) {
            low = std::min<int64_t>(low, id);
            high = std::max<int64_t>(high, id);
        }
        const uint64_t span = uint64_t(high - low) + 1;
        // Ids 1 to 1000 without gaps span 1000, within 4 * 1000 + 1024 = 5024, and get the table.
        // Ten ids spread up to a million exceed the limit of 1064 and get none, which keeps a few
        // scattered ids from costing a huge table.
        if (span <= 4 * uint64_t(set->ById.size()) + 1024) {
            set->DenseBase = int32_t(low);
            // Slots of ids that no tag has keep kNoIndex, the value CopyById takes as not found.
            set->Dense.assign(size_t(span), TDescriptorSet::kNoIndex);
            for (const auto& [id, index] : set->ById)
                set->Dense[size_t(int64_t(id) - low)] = index;
        }
    }
    // Done last, since the loops above still read p. The set now keeps its project alive, which
    // InfoOf and the comparison in Descriptors rely on.
    set->Project = std::move(p);
    return set;
}

// The descriptor of a tag of the set's project.
void InfoOf(const TDescriptorSet& set, const Project::TTag& t, CoreRecords::TVariableInfo& info)
{
    // The index is the tag's position in the vector, so t must be an element of this very
    // project's Tags and not a copy.
    set.Unpack(uint32_t(&t - set.Project->Tags.data()), info);
}

bool MatchesGroup(const Project::TTag& t, const char* group)
{
    // A null group takes in every tag; an empty one takes only the tags without a group.
    return !group || StrUtils::AnsiSameText(t.Group, Cp1251::ToUtf8(group));
}

// The picker: a filter line over the tags in file order, with the description of the
// chosen one.
std::optional<std::string> RunPicker(const Project::TProjectData& p, const std::string& current, QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Выбор тега"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* filter = new QLineEdit(&dialog);
    filter->setPlaceholderText(QStringLiteral("Фильтр"));
    auto* list = new QListWidget(&dialog);
    auto* description = new QLabel(&dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("Да"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(filter);
    layout->addWidget(list);
    layout->addWidget(description);
    layout->addWidget(buttons);
    for (const auto& t : p.Tags) {
        auto* item = new QListWidgetItem(QString::fromStdString(t.Name), list);
        item->setToolTip(QString::fromStdString(t.Description));
        if (StrUtils::AnsiSameText(t.Name, current))
            list->setCurrentItem(item);
    }
    // The filter hides items but may leave a hidden one current, so the button goes by visibility
    // too. It runs after each change of filter or selection, and once before the dialog is shown.
    auto update = [&] {
        QListWidgetItem* item = list->currentItem();
        ok->setEnabled(item && !item->isHidden());
        description->setText(item ? item->toolTip() : QString());
    };
    QObject::connect(filter, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
        update();
    });
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, [&] { update(); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&] { dialog.accept(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    update();
    // An accepted dialog is not enough: with no current item, or one the filter hides, nothing
    // counts as chosen.
    if (!HostUi::Ui().RunDialog(dialog) || !list->currentItem() || list->currentItem()->isHidden())
        return std::nullopt;
    return list->currentItem()->text().toStdString();
}

}  // namespace

void FillVariableInfo(const Project::TTag& t, CoreRecords::TVariableInfo& info)
{
    // Clears the reserved bytes, any padding and the space behind the texts, so nothing left in
    // the caller's memory or from the tag before shows through. Build reuses one record for all
    // tags and depends on this.
    std::memset(&info, 0, sizeof info);
    info.Id = t.Id;
    FixedText::WriteZ(info.Name, t.Name);
    FixedText::WriteZ(info.Address, t.Address);
    FixedText::WriteZ(info.Description, t.Description);
    FixedText::WriteZ(info.Group, t.Group);
    FixedText::WriteZ(info.Units, t.Units);
    info.Value = t.Value;
    info.Source = t.Source;
    info.Kind = t.Type;
    info.Min = t.Min;
    info.Max = t.Max;
    info.WMin = t.WMin;
    info.WMax = t.WMax;
    info.DeadBand = t.DeadBand;
    info.Scale = t.Scale;
    // The modules read this field as the number of decimals to show, not as the format
    // text: the decimals the values page shows; none in the general form.
    const int decimals = TagFormat::ShownDecimals(t.Format, t.Type);
    // An analog tag with format "#0.00" gets "2", a discrete one "0" whatever its format, and an
    // analog one with an empty format gets an empty text.
    FixedText::WriteZ(info.Format, decimals < 0 ? std::string() : std::to_string(decimals));
    info.Inversion = t.Inversion;
    info.Divider = t.Divider;
}

// The index is not checked here, so it must be a valid position in this set's project.
void TDescriptorSet::Unpack(uint32_t index, CoreRecords::TVariableInfo& info) const
{
    const TStored& stored = Infos[index];
    auto* raw = reinterpret_cast<char*>(&info);
    // Everything before the tail is texts and zeros.
    std::memset(raw, 0, kTailAt);
    std::memcpy(raw, &stored.Id, sizeof stored.Id);
    size_t at = stored.TextAt;
    // The texts were stored without their zeros; the cleared bytes behind each copy end it.
    for (size_t f = 0; f < 4; ++f) {
        std::memcpy(raw + kTextFields[f], Texts.data() + at, stored.Lengths[f]);
        at += stored.Lengths[f];
    }
    std::memcpy(raw + kTailAt, stored.Tail, kTailSize);
}

// When the id is unknown, info is left as it was.
bool TDescriptorSet::CopyById(int32_t id, CoreRecords::TVariableInfo& info) const
{
    const uint32_t index = IndexOf(id);
    if (index == kNoIndex)
        return false;
    Unpack(index, info);
    return true;
}

std::shared_ptr<const TDescriptorSet> Descriptors()
{
    auto p = Project::Current();
    if (!p)
        return nullptr;
    // Held through the build, so callers that arrive together after a load wait for one set
    // instead of each building their own.
    std::lock_guard<std::mutex> lock(CacheLock);
    // The set holds its project, so an equal pointer is the same project, never a new
    // one at a reused address.
    if (!Cache || Cache->Project != p)
        Cache = Build(std::move(p));
    return Cache;
}

}  // namespace VLApi

using namespace VLApi;

extern "C" {

int32_t VLGetVariableInfoByName(const char* name, int32_t*, CoreRecords::TVariableInfo* info)
{
    if (!name || !info)
        return kBadArgument;
    auto set = Descriptors();
    if (!set)
        return kNoProject;
    // The tag is looked up in the set's own project rather than in Project::Current(), so a load
    // in between cannot pair a tag of one project with descriptors of another.
    const Project::TTag* t = set->Project->FindByName(Cp1251::ToUtf8(name));
    if (!t)
        return kNotFound;
    InfoOf(*set, *t, *info);
    return kOk;
}

int32_t VLGetVariableInfoById(int32_t id, int32_t*, CoreRecords::TVariableInfo* info)
{
    if (!info)
        return kBadArgument;
    auto set = Descriptors();
    if (!set)
        return kNoProject;
    return set->CopyById(id, *info) ? kOk : kNotFound;
}

namespace {

// A list block; the caller writes every byte of it. A large project's block is tens of
// megabytes, mapped afresh for every list: in huge pages it is touched in a few faults
// instead of one per 4 KB.
void* AllocateListBlock(size_t bytes)
{
    constexpr size_t kHugePage = 2u << 20;
    // Both ways of allocating give memory that std::free takes back, so VLFreeResource need not
    // know which was used.
    if (bytes < kHugePage)
        return std::malloc(bytes);
    // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block)
        return nullptr;
    // This is only advice to the kernel. If it is refused, the block works with ordinary pages, so
    // the result is not looked at.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

}  // namespace

// Gives the tags of one source in file order, narrowed by group and type when these are not null.
// A choice that matches nothing still succeeds with a block whose Count is 0, and that block has
// to be freed as well.
int32_t VLGetVariablesListByType(uint8_t source, const char* group, const void* type, void** handle)
{
    if (!handle)
        return kBadArgument;
    *handle = nullptr;
    if (source > 1)
        return kBadArgument;
    // The type is read as a single byte; -1, which no byte can equal, stands for any type.
    const int wantedType = type ? *static_cast<const uint8_t*>(type) : -1;
    auto set = Descriptors();
    if (!set)
        return kNoProject;
    // The tags are collected first because the block's size depends on their number.
    std::vector<const Project::TTag*> chosen;
    for (const auto& t : set->Project->Tags)
        if (t.Source == source && MatchesGroup(t, group) && (wantedType < 0 || t.Type == wantedType))
            chosen.push_back(&t);
    const size_t bytes = sizeof(CoreRecords::TVariableListHead) + chosen.size() * sizeof(CoreRecords::TVariableInfo);
    void* block = AllocateListBlock(bytes);
    if (!block)
        return kBadArgument;
    auto* head = static_cast<CoreRecords::TVariableListHead*>(block);
    std::memset(head, 0, sizeof *head);
    head->HeadSize = sizeof(CoreRecords::TVariableListHead);
    head->Count = int32_t(chosen.size());
    // The descriptors lie directly behind the head, one after another, in the order of chosen.
    auto* infos = reinterpret_cast<CoreRecords::TVariableInfo*>(head + 1);
    for (size_t i = 0; i < chosen.size(); ++i)
        InfoOf(*set, *chosen[i], infos[i]);
    {
        // The block is entered before the caller gets the handle, so a handle given out is always
        // known to VLFreeResource.
        std::lock_guard<std::mutex> lock(VLApi::Lock);
        Blocks.insert(block);
    }
    *handle = block;
    return kOk;
}

int32_t VLFreeResource(void** handle)
{
    if (!handle || !*handle)
        return kBadArgument;
    {
        std::lock_guard<std::mutex> lock(VLApi::Lock);
        // Erasing is also the test: a pointer that the list call did not give, or that was already
        // given back, is not in the set and never reaches free. If two threads pass the same
        // block, only one of them gets past this line.
        if (!Blocks.erase(*handle))
            return kNotFound;
    }
    std::free(*handle);
    *handle = nullptr;
    return kOk;
}

// The name serves both ways: it comes in as the tag to select first and goes out as the chosen
// one. It is left unchanged when the call gives 0.
int16_t VLNavigatorDialog(uint32_t owner, char* name)
{
    if (!name)
        return 0;
    std::string value = FixedText::ReadZ(name, kNameBuffer);
    // The picker shows over the window whose handle the caller gave.
    QWidget* parent = WidgetWindow::WidgetOf(owner);
    const bool chosen = HostUi::Ui().Pick(HostUi::TPick::Tags, parent, value, [parent](std::string& current) {
        auto p = Project::Current();
        // Qt widgets may be used only in the application's main thread, so a call that reaches
        // this point in another one ends as not chosen. The local p keeps the tags alive while the
        // dialog runs, even if another project is loaded meanwhile.
        if (!p || QThread::currentThread() != qApp->thread())
            return false;
        const std::optional<std::string> answer = RunPicker(*p, current, parent);
        if (answer)
            current = *answer;
        return answer.has_value();
    });
    if (!chosen)
        return 0;
    FixedText::WriteZ(name, kNameBuffer, value);
    return 1;
}

int32_t VLGetRoutingDomainNum()
{
    auto p = Project::Current();
    return p ? int32_t(p->Domains.size()) : 0;
}

int32_t VLGetRoutingDomainInfo(int32_t index, CoreRecords::TRoutingDomainInfo* info)
{
    // The caller must fill in Size beforehand. A record of another size is refused before anything
    // is written, so it cannot be overrun.
    if (!info || info->Size != int32_t(sizeof(CoreRecords::TRoutingDomainInfo)))
        return kBadArgument;
    auto p = Project::Current();
    if (!p)
        return kNoProject;
    if (index < 0 || size_t(index) >= p->Domains.size())
        return kNotFound;
    const auto& d = p->Domains[size_t(index)];
    std::memset(info, 0, sizeof *info);
    info->Size = sizeof *info;
    // Domain ids count from 1: index 0 has id 1, and VLGetVariableInfoByDomainId subtracts the 1
    // again. An id therefore holds only for the project it was read from.
    info->Id = index + 1;
    FixedText::WriteZ(info->Name, d.Name);
    info->TagCount = int32_t(d.Tags.size());
    return kOk;
}

int32_t VLGetVariableInfoByDomainId(int32_t domainId, int32_t index, CoreRecords::TVariableInfo* info)
{
    if (!info)
        return kBadArgument;
    auto set = Descriptors();
    if (!set)
        return kNoProject;
    const Project::TProjectData& p = *set->Project;
    if (domainId < 1 || size_t(domainId) > p.Domains.size())
        return kNotFound;
    const auto& d = p.Domains[size_t(domainId - 1)];
    if (index < 0 || size_t(index) >= d.Tags.size())
        return kNotFound;
    // A domain lists positions in the project's tags, and the set stores its descriptors in that
    // same order, so the position serves for both.
    set->Unpack(uint32_t(d.Tags[size_t(index)]), *info);
    return kOk;
}

int32_t VLGetGroupsNum(int32_t variables)
{
    auto p = Project::Current();
    if (!p)
        return 0;
    // Any value but 0 asks for the groups of variables.
    const uint8_t source = variables ? 1 : 0;
    int32_t n = 0;
    for (const auto& g : p->Groups)
        if (g.Source == source)
            ++n;
    return n;
}

int32_t VLGetGroupInfoByOrder(int32_t variables, int32_t index, char* buffer)
{
    if (!buffer)
        return kBadArgument;
    auto p = Project::Current();
    if (!p)
        return kNoProject;
    const uint8_t source = variables ? 1 : 0;
    int32_t n = 0;
    for (const auto& g : p->Groups) {
        if (g.Source != source)
            continue;
        // Only groups of the wanted source are counted. With sources 0, 1, 0 and index 1 for
        // source 0, the third entry answers. An index that is negative or too large meets no count
        // and ends in kNotFound.
        if (n++ == index) {
            FixedText::WriteZ(buffer, kNameBuffer, g.Name);
            return kOk;
        }
    }
    return kNotFound;
}

int32_t VLGetGroupNameForVariable(const char* name, char* group, char* source)
{
    if (!name || !group)
        return kBadArgument;
    auto p = Project::Current();
    if (!p)
        return kNoProject;
    const Project::TTag* t = p->FindByName(Cp1251::ToUtf8(name));
    if (!t)
        return kNotFound;
    FixedText::WriteZ(group, kNameBuffer, t->Group);
    // The source is optional and goes out as the plain number, not as a digit character.
    if (source)
        *source = char(t->Source);
    return kOk;
}
}
