#include "scheme/display/flow/OAnimate.h"

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/Project.h"
#include "kit/base/HBremsolt.h"
#include "kit/base/ProjectFolder.h"
#include "platform/text/FixedText.h"
#include "platform/text/StrUtils.h"
#include "scheme/display/flow/FCpyFile.h"
#include "scheme/display/flow/PAnimate.h"
#include "scheme/frame/actions/CondCtrl.h"
#include "scheme/frame/model/GraphMat.h"
#include "scheme/frame/model/VarBase.h"

namespace OAnimate {

namespace {

constexpr const char* kDataFolder = "DATA\\";
constexpr const char* kBadClip = "Анимационный файл не воспроизводится: ";
constexpr Canvas::TColor kNoClipColor = 0x0000FF;

// The part after the last separator of either kind.
std::string FilePart(const std::string& name)
{
    const size_t at = name.find_last_of("\\/");
    return at == std::string::npos ? name : name.substr(at + 1);
}

// Copies the file into the project's data folder (made when missing) under its own name.
bool CopyIntoData(QWidget* owner, const std::string& source)
{
    std::optional<std::string> folder = Project::ResolvePath(kDataFolder);
    if (!folder) {
        const std::string made = ProjectFolder::GetProjectFolder() + "DATA";
        std::error_code ec;
        if (!std::filesystem::create_directories(made, ec))
            return false;
        folder = made;
    }
    std::string target = *folder;
    if (target.back() != '/')
        target += '/';
    return FCpyFile::CopyWithProgress(owner, source, target + FilePart(source));
}

std::string Upper(const std::string& s)
{
    return StrUtils::AnsiUpperCase(StrUtils::Trim(s));
}

}  // namespace

TAnimationParams DefaultParams()
{
    TAnimationParams p{};
    p.From = 1.0f;
    p.To = 1.0f;
    p.Color = 0xC0C0C0;
    p.HideInactive = 1;
    return p;
}

std::string FileNameOf(const TAnimationParams& p)
{
    return FixedText::ReadShort(p.FileName);
}

void SetFileNameOf(TAnimationParams& p, const std::string& utf8)
{
    std::memset(p.FileName, 0, sizeof p.FileName);
    FixedText::WriteShort(p.FileName, utf8);
}

std::string ClipPath(const std::string& name)
{
    if (name.empty())
        return {};
    const std::optional<std::string> path = Project::ResolvePath(name);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(*path, ec) ? *path : std::string();
}

std::string DataName(const std::string& name)
{
    const std::string folder = ProjectFolder::GetProjectFolder();
    if (folder.empty())
        return {};
    return folder + kDataFolder + FilePart(name);
}

// ---- the element -------------------------------------------------------------------------

TAnimationElement::TAnimationElement(QWidget* owner, const Element::TElementCreateInfo& info) : TElement(owner, info)
{
    FParams = DefaultParams();
    CreateControl();
    FControl->setGeometry(FBounds.Left, FBounds.Top, std::max(1, FBounds.Right - FBounds.Left),
                          std::max(1, FBounds.Bottom - FBounds.Top));
}

TAnimationElement::TAnimationElement(QWidget* owner, const Element::TElementCreateInfo& info, const Element::TRect& r,
                                     const Element::TPoint& a, const Element::TPoint& b)
    : TElement(owner, info, r, a, b)
{
    FParams = DefaultParams();
    CreateControl();
    FControl->setGeometry(b.X, b.Y, std::max(1, std::abs(r.Right - r.Left)), std::max(1, std::abs(r.Bottom - r.Top)));
}

TAnimationElement::~TAnimationElement()
{
    delete FControl.data();
}

void TAnimationElement::CreateControl()
{
    FControl = new AnimateCtl::TAnimateControl(FOwner);
    FControl->setEnabled(false);
    FControl->hide();
    FControl->OnFailure = [](const std::string& why) { VarBase::Journal(HBremsolt::TranslateText(kBadClip) + why); };
}

int32_t TAnimationElement::HitTest(const Element::TPoint& p)
{
    const int32_t hit = TElement::HitTest(p);
    return hit == 3 ? 2 : hit;
}

void TAnimationElement::EditorMouseDown(Element::TMouseButton button, Element::TShiftState, int32_t x, int32_t y)
{
    if (button == Element::TMouseButton::mbRight)
        return;
    FDragMode = Element::dmNone;
    if (!GraphMat::PointInRect({x, y}, FBounds))
        return;
    FDragMode = Element::dmWhole;
    FLastDrag = {x, y};
    FInfo.Grabbed = 1;
    Notify(Element::WM_ELEMENTNOTIFY, Element::enGrabbed, Number());
}

void TAnimationElement::Recalculate()
{
    if (!FControl)
        return;
    if (Design()) {
        FControl->move(FBounds.Left, FBounds.Top);
        FBounds.Right = FBounds.Left + FControl->width();
        FBounds.Bottom = FBounds.Top + FControl->height();
    } else {
        FControl->setGeometry(FBounds.Left, FBounds.Top, std::max(1, FBounds.Right - FBounds.Left),
                              std::max(1, FBounds.Bottom - FBounds.Top));
    }
}

bool TAnimationElement::SetSuspended(bool suspended)
{
    const bool result = TElement::SetSuspended(suspended);
    if (!suspended && !Design() && FControl) {
        // The condition reads its tags afresh, not the values of its last evaluation.
        FLock->Variables().FreeAll();
        FControl->setEnabled(!FLock->Result());
    }
    return result;
}

bool TAnimationElement::TagValueChanged(const CoreRecords::TTagValueEntry& entry)
{
    const bool result = TElement::TagValueChanged(entry);
    FEntry = entry;
    UpdateClip();
    return result;
}

void TAnimationElement::UpdateClip()
{
    if (!FControl)
        return;
    Element::TElementDisplayState state;
    FControl->SetColor(FColorTable.Lookup(FEntry.Value, state) ? state.Color1 : FParams.Color);
    const std::string name = FileNameOf(FParams);
    if (Design()) {
        FControl->hide();
        FControl->Stop();
        FControl->SetFileName("");
        FControl->SetFileName(ClipPath(name));
        FControl->update();
        return;
    }
    const std::string path = ClipPath(name);
    // A parentless control would be a window of its own: it stays hidden.
    const bool canShow = FControl->parentWidget() != nullptr;
    if (path.empty() || (FControl->FileName() == path && !FControl->HasClip())) {
        FControl->hide();
        FControl->Stop();
        return;
    }
    if (FControl->FileName() != path) {
        FControl->hide();
        FControl->Stop();
        if (!FControl->SetFileName(path))
            return;
    }
    if (FEntry.Value < FParams.From || FEntry.Value > FParams.To) {
        FControl->Stop();
        FControl->setVisible(canShow && FParams.HideInactive == 0);
    } else {
        FControl->setVisible(canShow);
        FControl->Play();
    }
    FControl->update();
}

void TAnimationElement::Draw(Canvas::TCanvas& canvas, bool)
{
    if (!FControl)
        return;
    FControl->update();
    if (Design()) {
        if (FControl->HasClip()) {
            FControl->move(FBounds.Left, FBounds.Top);
            canvas.Draw(FBounds.Left, FBounds.Top, FControl->Picture());
        } else {
            FControl->hide();
            canvas.Brush = Canvas::TBrush{kNoClipColor, Canvas::TBrushStyle::Solid};
            canvas.FillRect(FBounds);
        }
    }
    if ((Selected() && FInfo.Grabbed == 0) || (Design() && MultiSelected()))
        DrawGrips(canvas, true);
}

void TAnimationElement::DrawGrips(Canvas::TCanvas& canvas, bool selected)
{
    if (MultiSelected()) {
        DrawGroupGrips(canvas);
        return;
    }
    if (FPoints.Count < 2)
        return;
    canvas.Pen = Canvas::TPen{Canvas::clBlack, 1, Canvas::TPenStyle::Solid};
    canvas.Brush = Canvas::TBrush{selected ? Canvas::clNavy : Canvas::clWhite, Canvas::TBrushStyle::Solid};
    canvas.Rectangle(GetGripRect({FPoints.Point(0)->X, FPoints.Point(0)->Y}, true));
    canvas.Rectangle(GetGripRect({FPoints.Point(1)->X, FPoints.Point(1)->Y}, false));
}

bool TAnimationElement::EditProperties(QWidget* owner)
{
    const std::string oldName = FileNameOf(FParams);
    TAnimationParams params = FParams;
    ColorIndex::TColorIndexList table;
    table.AppendFrom(FColorTable);
    VarBase::TBaseVarList tags;
    FTags.CopyTo(&tags);
    if (!PAnimate::ExecuteAnimationDialog(owner, params, table, &tags))
        return false;
    FParams = params;
    FUseGlobalTable = false;
    FColorTable.FreeAll();
    FColorTable.AppendFrom(table);
    FTags.FreeAll();
    tags.CopyTo(&FTags);
    if (FInfo.SecondBitmap)
        EraseBackground(FInfo.SecondBitmap->Canvas());

    // The names compare as the user sees them; the file is copied from the name as given.
    const std::string chosen = StrUtils::Trim(FileNameOf(FParams));
    if (!chosen.empty() && Upper(chosen) != Upper(oldName)) {
        const std::string dest = DataName(chosen);
        const bool taken = !dest.empty() && (!ClipPath(dest).empty() || CopyIntoData(owner, chosen));
        SetFileNameOf(FParams, taken ? dest : oldName);
        if (!taken) {
            UpdateClip();
            return true;
        }
    }
    if (chosen.empty())
        SetFileNameOf(FParams, "");
    UpdateClip();
    int32_t w = FControl ? FControl->width() : 0, h = FControl ? FControl->height() : 0;
    if (int64_t{w} * h < 1)
        w = h = 64;
    SetBounds(Canvas::Rect(FBounds.Left, FBounds.Top, FBounds.Left + w, FBounds.Top + h));
    return true;
}

bool TAnimationElement::SaveToStream(Stream::TStream* stream)
{
    if (!stream || !TElement::SaveToStream(stream))
        return false;
    stream->WriteBuffer(&FParams, sizeof FParams);
    return true;
}

bool TAnimationElement::LoadFromStream(Stream::TStream* stream)
{
    if (!stream || !TElement::LoadFromStream(stream))
        return false;
    stream->ReadBuffer(&FParams, sizeof FParams);
    const std::string name = FileNameOf(FParams);
    if (!name.empty()) {
        const std::string dest = DataName(name);
        if (!dest.empty())
            SetFileNameOf(FParams, ClipPath(dest).empty() ? std::string() : dest);
    }
    UpdateClip();
    Recalculate();
    return true;
}

}  // namespace OAnimate
