#include "scheme/render/SchemeRender.h"

#include <stdlib.h>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "platform/text/StrUtils.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/Element.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
#include "scheme/frame/panel/GDBDialogBox.h"
#include "scheme/frame/panel/GDBPanel.h"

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

// The part of a project that a render reads, copied into the render's folder: the core's
// project.ini and tags.csv, the schemes of the forms folder (a virtual screen may show any
// of them) and the asked form, and of a data folder the colour and state tables, the clips
// at its top, the pictures folder and the alarms folder (definitions, history, sound and
// help catalogues with their files). Module folders, logs and whatever else lies in the
// project are not read by a render and not copied, so a big file costs the render nothing;
// the archive is read where it is. The folders of the project's modules are made empty.
//
// An entry is taken as the project's reader takes it: a regular file, or a link that leads
// to a regular file inside the project (copied as that file). Any other link (out of the
// project, to a device, to a folder, dangling) and any other special file is left out.
// Each copy goes to the same path inside the render's folder, built from the names of the
// entries walked, never from where a link leads.
class TProjectCopy {
public:
    TProjectCopy(const Project::TProjectData& project, const std::string& to)
        : FProject(project), FFrom(project.Folder), FTo(to), FArchive(project.Archive.File)
    {
    }

    bool Copy(const std::string& form, std::string* error)
    {
        File("project.ini");
        File("tags.csv");
        // The modules' folders, empty: the core checks that they exist, the render loads no
        // module.
        for (const Project::TModule& m : FProject.Modules)
            if (m.Folder.rfind(FFrom, 0) == 0 && m.Folder.size() > FFrom.size() && !FError)
                fs::create_directories(fs::path(FTo) / m.Folder.substr(FFrom.size()), FError);
        for (const std::string& top : Entries("")) {
            if (!IsFolder(top))
                continue;
            if (StrUtils::SameText(top, "FORMS")) {
                for (const std::string& name : Entries(top))
                    if (StrUtils::SameText(fs::path(name).extension().string(), ".gdb"))
                        File(top + '/' + name);
            } else if (StrUtils::SameText(top, "DATA")) {
                for (const std::string& name : Entries(top)) {
                    const std::string path = top + '/' + name;
                    if (StrUtils::SameText(name, "ColorIndex.dat") || StrUtils::SameText(name, "StateIndex.dat") ||
                        StrUtils::SameText(fs::path(name).extension().string(), ".avi"))
                        File(path);
                    else if (StrUtils::SameText(name, "Graphics") || StrUtils::SameText(name, "ALARMS"))
                        Tree(path);
                }
            }
        }
        // The asked form itself, which may have another extension or lie deeper.
        if (const std::optional<std::string> path = Project::ResolveIn(FFrom, "FORMS/" + form);
            path && path->rfind(FFrom, 0) == 0 && path->size() > FFrom.size() && !FError)
            File(path->substr(FFrom.size()));
        if (FError) {
            *error = "cannot copy the project " + FFrom + " for the render: " + FError.message();
            return false;
        }
        return true;
    }

private:
    // The names in a folder of the project, in no particular order.
    std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(FFrom + folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    }

    // A folder itself, not a link to one.
    bool IsFolder(const std::string& relative) const
    {
        std::error_code ec;
        return fs::symlink_status(FFrom + relative, ec).type() == fs::file_type::directory;
    }

    bool IsArchive(const std::string& path) const
    {
        if (FArchive.empty())
            return false;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            if (path == FArchive + suffix)
                return true;
        return false;
    }

    // The regular file that the entry stands for, or empty when it is to be left out.
    std::string Source(const std::string& relative) const
    {
        const std::string path = FFrom + relative;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (ec)
            return {};
        if (status.type() == fs::file_type::regular)
            return IsArchive(path) ? std::string() : path;
        if (status.type() != fs::file_type::symlink)
            return {};
        const std::string target = fs::canonical(path, ec).string();
        if (ec || target.rfind(FFrom, 0) != 0 || IsArchive(target) || !fs::is_regular_file(target, ec))
            return {};
        return target;
    }

    void File(const std::string& relative)
    {
        if (FError)
            return;
        const std::string source = Source(relative);
        if (source.empty())
            return;
        const fs::path target = fs::path(FTo) / relative;
        fs::create_directories(target.parent_path(), FError);
        if (!FError && !fs::exists(target, FError))
            fs::copy_file(source, target, FError);
    }

    // A folder with everything under it; links to folders are not followed.
    void Tree(const std::string& relative)
    {
        if (FError || !IsFolder(relative))
            return;
        fs::create_directories(fs::path(FTo) / relative, FError);
        for (const std::string& name : Entries(relative)) {
            const std::string path = relative + '/' + name;
            if (IsFolder(path))
                Tree(path);
            else
                File(path);
        }
    }

    const Project::TProjectData& FProject;
    const std::string FFrom;  // canonical, with a trailing '/'
    const std::string FTo;
    const std::string FArchive;
    std::error_code FError;
};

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

bool Render(const TOptions& options, std::string* error)
{
    struct TUnload {
        ~TUnload()
        {
            ColorIndex::FreeGlobalTables();
            Project::Unload();
        }
    } unload;
    // The project itself first, for its folder and its archive's file; it stays untouched.
    Project::TLoadOptions look;
    look.ReadOnlyArchive = true;
    if (!Project::Load(options.ProjectDir, error, look))
        return false;
    const std::shared_ptr<const Project::TProjectData> original = Project::Current();
    const std::string folder = original->Folder;
    const std::string archive = original->Archive.File;
    Project::Unload();
    TScratch scratch;
    if (scratch.Root.empty()) {
        *error = "cannot make a temporary folder for the render";
        return false;
    }
    if (!TProjectCopy(*original, scratch.Root).Copy(FormFile(options.Form), error))
        return false;
    look.ArchiveFile = archive;
    if (!Project::Load(scratch.Root, error, look)) {
        *error = AsProject(*error, scratch.Root, folder);
        return false;
    }
    // Each render starts from the first blink phase, whatever an earlier one left.
    Element::TBaseElement::SetGlobalBlinkPhase(0);
    static const bool registered = SchemeElements::Register(ElementClasses::Global());
    (void)registered;
    SchemeElements::InstallCoreHooks();
    ColorIndex::CreateGlobalTables();
    ColorIndex::LoadDefaultStateTables();

    const std::string name = FormFile(options.Form);
    const size_t shownBefore = MsgBoxes::Log().size();
    GDBPanel::TGDBPanel panel(nullptr);
    panel.SetShemeName(name);
    if (!panel.LoadScheme()) {
        // The forms folder as this system names it on disk, not in its Windows form.
        const std::optional<std::string> forms = Project::ResolvePath("FORMS\\");
        std::string where = forms ? *forms : scratch.Root + "FORMS/";
        if (where.back() != '/')
            where += '/';
        *error = AsProject("no scheme " + name + " in " + where, scratch.Root, folder);
        return false;
    }
    const std::string loadErrors = ErrorsSince(shownBefore);
    if (!loadErrors.empty()) {
        *error = AsProject(loadErrors, scratch.Root, folder);
        return false;
    }
    panel.SetActive(true);
    for (const auto& [tag, value] : options.Values)
        if (!Project::SetValue(tag, value, error))
            return false;
    QCoreApplication::processEvents();
    // Each tick is a period of the scheme window's timer, blink phase and all.
    for (int i = 0; i < options.Ticks; ++i) {
        GDBDialogBox::TimerPeriod(&panel);
        QCoreApplication::processEvents();
    }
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
        return false;
    }
    return true;
}

}  // namespace SchemeRender
