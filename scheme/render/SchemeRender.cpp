#include "scheme/render/SchemeRender.h"

#include <stdlib.h>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/text/StrUtils.h"
#include "platform/time/LocalClock.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBDialogBox.h"
#include "scheme/frame/panel/GDBPanel.h"
#include "scheme/render/ProjectCopy.h"
#include "scheme/tables/AlarmSound.h"

namespace SchemeRender {

namespace {

// What the panel reported in a box while it read the scheme, or empty.
std::string ErrorsSince(size_t shownBefore)
{
    const std::vector<MsgBoxes::TShownBox> shown = MsgBoxes::Log();
    std::string text;
    for (size_t i = shownBefore; i < shown.size(); ++i)
        if (shown[i].Kind == MsgBoxes::TKind::Error)
            text += (text.empty() ? "" : "; ") + shown[i].Text;
    return text;
}

namespace fs = std::filesystem;

// A temporary folder, removed with what is in it.
struct TScratch {
    std::string Root;  // with a trailing '/'; empty when none could be made
    TScratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kovhost_render_XXXXXX";
        if (mkdtemp(pattern.data()))
            Root = pattern + '/';
    }
    ~TScratch()
    {
        std::error_code ec;
        if (!Root.empty())
            fs::remove_all(Root, ec);
    }
};

// A render is a look: the alarm view's timer runs, but no sound leaves the machine.
class TSilentPlayer : public AlarmSound::TSoundPlayer {
public:
    bool Open(const std::string&) override { return false; }
    void Play() override {}
    bool IsPlaying() const override { return false; }
};

// The period of the scheme window's timer, which one tick stands for.
constexpr int64_t kTickMs = 500;

// Runs the panel to the moment ticks periods of the scheme window's timer after it
// opened, in the order the event loop would have run them: the window's periods and every
// element timer (the alarm view's second, a clip's frames) in the order of their moments,
// at a moment both fall due the window's period first. The clock that the panel and its
// elements read stands at each moment as it runs, so what they measure (a time-out, the
// micro-trend's window, the clock they show) is the render's moment. The elements' timers
// are the panel's running Qt timers; one that starts or stops on the way is taken from then.
void RunTicks(GDBPanel::TGDBPanel& panel, LocalClock::TSteppedClock& clock, int ticks)
{
    int64_t now = 0;                 // milliseconds since the window opened
    std::map<QTimer*, int64_t> due;  // the next moment each running timer fires
    const auto refresh = [&] {
        std::map<QTimer*, int64_t> next;
        for (QTimer* timer : panel.findChildren<QTimer*>())
            if (timer->isActive() && timer->interval() > 0) {
                const auto known = due.find(timer);
                next[timer] = known != due.end() ? known->second : now + timer->interval();
            }
        due.swap(next);
    };
    const auto moveTo = [&](int64_t moment) {
        clock.Advance(static_cast<uint64_t>(moment - now));
        now = moment;
    };
    const int64_t end = int64_t{ticks} * kTickMs;
    int periods = 0;
    for (;;) {
        refresh();
        auto first = due.end();
        for (auto it = due.begin(); it != due.end(); ++it)
            if (first == due.end() || it->second < first->second)
                first = it;
        const int64_t period = int64_t{periods + 1} * kTickMs;
        if (periods < ticks && (first == due.end() || period <= first->second)) {
            moveTo(period);
            ++periods;
            GDBDialogBox::TimerPeriod(&panel);
            QCoreApplication::processEvents();
            continue;
        }
        if (first == due.end() || first->second > end)
            break;
        moveTo(first->second);
        QTimer* timer = first->first;
        first->second += timer->interval();
        // What the timer's own event does: a single shot stops, then it times out.
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
        QCoreApplication::processEvents();
    }
}

// The form's file name: ".gdb" added to a name without an extension.
std::string FormFile(const std::string& form)
{
    return fs::path(form).extension().empty() ? form + ".gdb" : form;
}

// A text with the copy's folder named as the project's.
std::string AsProject(std::string text, const std::string& copy, const std::string& project)
{
    for (size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + project.size()))
        text.replace(at, copy.size(), project);
    return text;
}

}  // namespace

int Render(const TOptions& options, std::string* error)
{
    struct TUnload {
        ~TUnload()
        {
            AlarmSound::SetPlayerFactory(nullptr);
            ColorIndex::FreeGlobalTables();
            Project::Unload();
        }
    } unload;
    // The project itself first, for its folder and its archive's file; it stays untouched.
    Project::TLoadOptions look;
    look.ReadOnlyArchive = true;
    if (!Project::Load(options.ProjectDir, error, look))
        return kNotDrawn;
    // A value for a tag the project does not have is a fault of the command line.
    for (const auto& [tag, value] : options.Values)
        if (!Project::Current()->FindByName(tag)) {
            *error = "no tag " + tag + " in the project " + Project::Current()->Folder;
            return kBadArgument;
        }
    const std::shared_ptr<const Project::TProjectData> original = Project::Current();
    const std::string folder = original->Folder;
    const std::string archive = original->Archive.File;
    Project::Unload();
    TScratch scratch;
    if (scratch.Root.empty()) {
        *error = "cannot make a temporary folder for the render";
        return kNotDrawn;
    }
    switch (ProjectCopy::Copy(*original, FormFile(options.Form), scratch.Root, error)) {
    case ProjectCopy::TResult::Copied:
        break;
    case ProjectCopy::TResult::TooBig:
        return kTooBig;
    case ProjectCopy::TResult::Failed:
        return kNotDrawn;
    }
    look.ArchiveFile = archive;
    if (!Project::Load(scratch.Root, error, look)) {
        *error = AsProject(*error, scratch.Root, folder);
        return kNotDrawn;
    }
    // Each render starts from the first blink phase, whatever an earlier one left.
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    static const bool registered = SchemeElements::Register(ElementClasses::Global());
    (void)registered;
    SchemeElements::InstallCoreHooks();
    ColorIndex::CreateGlobalTables();
    ColorIndex::LoadDefaultStateTables();
    AlarmSound::SetPlayerFactory([] { return std::make_unique<TSilentPlayer>(); });

    const std::string name = FormFile(options.Form);
    const size_t shownBefore = MsgBoxes::Log().size();
    // The render's moment: the panel opens now, and the ticks move it on.
    LocalClock::TSteppedClock clock;
    GDBPanel::TGDBPanel panel(nullptr, false, clock);
    panel.SetShemeName(name);
    if (!panel.LoadScheme()) {
        // The forms folder as this system names it on disk, not in its Windows form.
        const std::optional<std::string> forms = Project::ResolvePath("FORMS\\");
        std::string where = forms ? *forms : scratch.Root + "FORMS/";
        if (where.back() != '/')
            where += '/';
        *error = AsProject("no scheme " + name + " in " + where, scratch.Root, folder);
        return kNotDrawn;
    }
    const std::string loadErrors = ErrorsSince(shownBefore);
    if (!loadErrors.empty()) {
        *error = AsProject(loadErrors, scratch.Root, folder);
        return kNotDrawn;
    }
    panel.SetActive(true);
    for (const auto& [tag, value] : options.Values)
        if (!Project::SetValue(tag, value, error))
            return kNotDrawn;
    QCoreApplication::processEvents();
    RunTicks(panel, clock, options.Ticks);
    // The panel as the scheme window shows it: its picture and the windows of windowed
    // elements (tables) over it.
    QImage picture = panel.WorkBitmap().Image().copy();
    {
        QPainter painter(&picture);
        for (QWidget* child : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isHidden())
                child->render(&painter, child->pos());
    }
    if (!picture.save(QString::fromStdString(options.OutFile), "PNG")) {
        *error = "cannot write " + options.OutFile;
        return kNotDrawn;
    }
    return kWritten;
}

}  // namespace SchemeRender
