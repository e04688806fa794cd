#include "host/SchemeRender.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>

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

}  // namespace

bool Render(const TOptions& options, std::string* error)
{
    if (!Project::Load(options.ProjectDir, error))
        return false;
    struct TUnload {
        ~TUnload()
        {
            ColorIndex::FreeGlobalTables();
            Project::Unload();
        }
    } unload;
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
        *error = "no scheme " + name + " in " + GDBPanel::FormsFolder();
        return false;
    }
    const std::string loadErrors = ErrorsSince(shownBefore);
    if (!loadErrors.empty()) {
        *error = loadErrors;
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
