#include "scheme/render/SchemeRender.h"

#include <stdlib.h>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <optional>

#include "core/MsgBoxes.h"
#include "core/Project.h"
#include "scheme/SchemeElements.h"
#include "scheme/frame/elements/ElementClasses.h"
#include "scheme/frame/model/ColorIndex.h"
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

// Copies the project folder into to, leaving out the archive file and its companions.
bool CopyProject(const std::string& from, const std::string& to, const std::string& archive, std::string* error)
{
    std::error_code ec;
    const fs::path root(from);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        if (!archive.empty() && path.rfind(archive, 0) == 0 &&
            (path == archive || path == archive + "-wal" || path == archive + "-shm" || path == archive + "-journal"))
            continue;
        const fs::path target = fs::path(to) / fs::relative(it->path(), root, ec);
        if (ec)
            break;
        if (it->is_symlink(ec))
            fs::copy_symlink(it->path(), target, ec);
        else if (it->is_directory(ec))
            fs::create_directories(target, ec);
        else if (it->is_regular_file(ec))
            fs::copy_file(it->path(), target, ec);
        if (ec)
            break;
    }
    if (ec) {
        *error = "cannot copy the project " + from + " for the render: " + ec.message();
        return false;
    }
    return true;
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
    const std::string folder = Project::Current()->Folder;
    const std::string archive = Project::Current()->Archive.File;
    Project::Unload();
    TScratch scratch;
    if (scratch.Root.empty()) {
        *error = "cannot make a temporary folder for the render";
        return false;
    }
    if (!CopyProject(folder, scratch.Root, archive, error))
        return false;
    look.ArchiveFile = archive;
    if (!Project::Load(scratch.Root, error, look)) {
        *error = AsProject(*error, scratch.Root, folder);
        return false;
    }
    static const bool registered = SchemeElements::Register(ElementClasses::Global());
    (void)registered;
    SchemeElements::InstallCoreHooks();
    ColorIndex::CreateGlobalTables();
    ColorIndex::LoadDefaultStateTables();

    std::string name = options.Form;
    if (std::filesystem::path(name).extension().empty())
        name += ".gdb";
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
    for (int i = 0; i < options.Ticks; ++i) {
        panel.Tick();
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
