#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "kit/dialogs/AboutBox.h"
#include "kit/dialogs/DialogKit.h"
#include "kit/dialogs/TagSelectDialog.h"
#include "testing/ScriptedUi.h"
#include "testing/TempDir.h"
#include "testing/TempProject.h"

namespace {

using TagSelectDialog::TTagSelectDialog;
using TagSelectDialog::TTagSelectOptions;

const char* kTags =
    "id;name;group;source;type;description\n"
    "1;Level;Ёмкости;tag;analog;Уровень\n"
    "2;Pump1;Насосы;tag;discrete;Насос 1\n"
    "3;Уставка;Ёмкости;tag;analog;Уставка уровня\n"
    "4;Valve;Ёмкости;tag;discrete;Клапан\n"
    "5;Alarm;Ёмкости;tag;logical;Авария\n"
    "6;Mode;Режимы;variable;logical;Режим\n"
    "7;Counter;Режимы;variable;analog;Счётчик\n";

QStringList Texts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Runs exec, which opens a modal dialog, and drives the dialog through drive() once it is
// up; a dialog that never comes fails the test.
template <class Exec>
auto RunModal(std::function<void(QWidget*)> drive, Exec exec)
{
    ScriptedUi::TScript ui;
    ui.Drive(std::move(drive));
    return exec();
}

class TagPicker : public testing::Test {
protected:
    void SetUp() override
    {
        TagSelectDialog::LastDialogParams() = {};
        Project.Load(kTags);
    }
    void TearDown() override { TagSelectDialog::LastDialogParams() = {}; }

    template <class T>
    static T* Find(QWidget* dialog, const char* name)
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TempProject::TTempProject Project;
};

TEST_F(TagPicker, PreselectedTagIsShownAndChosenWithDa)
{
    std::string text = "  Level ";
    const bool chosen = RunModal(
        [](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбрать теги или переменные..."));
            auto* groups = Find<QListWidget>(d, "GroupList");
            auto* tags = Find<QListWidget>(d, "TagList");
            EXPECT_EQ(Texts(groups), (QStringList{"Ёмкости", "Насосы"}));
            ASSERT_TRUE(groups->currentItem());
            EXPECT_EQ(groups->currentItem()->text(), "Ёмкости");
            // Analog first, then discrete, then logical, each in file order.
            EXPECT_EQ(Texts(tags), (QStringList{"Level", "Уставка", "Valve", "Alarm"}));
            ASSERT_TRUE(tags->currentItem());
            EXPECT_EQ(tags->currentItem()->text(), "Level");
            EXPECT_EQ(Find<QLabel>(d, "Description")->text(), "Уровень");
            auto* ok = Find<QPushButton>(d, "OkButton");
            EXPECT_TRUE(ok->isEnabled());
            tags->setCurrentRow(1);
            EXPECT_EQ(Find<QLabel>(d, "Description")->text(), "Уставка уровня");
            ok->click();
        },
        [&] { return TagSelectDialog::ExecuteTagSelectDialog(nullptr, {}, text); });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(text, "Уставка");
    EXPECT_EQ(TagSelectDialog::LastDialogParams().Group, "Ёмкости");
    EXPECT_EQ(TagSelectDialog::LastDialogParams().Tag, "Уставка");
}

TEST_F(TagPicker, DaWithoutATagKeepsTheDialogOpenAndCancelLeavesTheText)
{
    std::string text = "";
    const bool chosen = RunModal(
        [](QWidget* d) {
            auto* tags = Find<QListWidget>(d, "TagList");
            auto* ok = Find<QPushButton>(d, "OkButton");
            EXPECT_FALSE(tags->currentItem() && tags->currentItem()->isSelected());
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_EQ(tags->count(), 0) << "no group chosen yet";
            EXPECT_FALSE(tags->isEnabled());
            static_cast<QDialog*>(d)->accept();  // as a double click with nothing chosen
            EXPECT_TRUE(d->isVisible());
            Find<QPushButton>(d, "CancelButton")->click();
        },
        [&] { return TagSelectDialog::ExecuteTagSelectDialog(nullptr, {}, text); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(text, "");
    EXPECT_EQ(TagSelectDialog::LastDialogParams().Group, "") << "nothing remembered on cancel";
}

TEST_F(TagPicker, FiltersAndSourceRefillTheLists)
{
    TTagSelectOptions options;
    options.LogicalAllowed = false;
    TTagSelectDialog d(nullptr, options, "Valve");
    auto* logical = Find<QCheckBox>(&d, "LogicalCheck");
    EXPECT_FALSE(logical->isEnabled());
    EXPECT_FALSE(logical->isChecked());
    auto* tags = Find<QListWidget>(&d, "TagList");
    EXPECT_EQ(Texts(tags), (QStringList{"Level", "Уставка", "Valve"}));

    Find<QCheckBox>(&d, "AnalogCheck")->click();
    EXPECT_EQ(Texts(tags), (QStringList{"Valve"}));
    Find<QCheckBox>(&d, "DiscreteCheck")->click();
    EXPECT_EQ(tags->count(), 0);
    EXPECT_FALSE(tags->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&d, "OkButton")->isEnabled());
    Find<QCheckBox>(&d, "AnalogCheck")->click();

    auto* groups = Find<QListWidget>(&d, "GroupList");
    Find<QRadioButton>(&d, "VariablesRadio")->click();
    EXPECT_EQ(Texts(groups), (QStringList{"Режимы"}));
    EXPECT_EQ(tags->count(), 0) << "no variable group chosen yet";
    groups->setCurrentRow(0);
    EXPECT_EQ(Texts(tags), (QStringList{"Counter"})) << "the logical variable stays filtered out";
    tags->setCurrentRow(0);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Result(), "Counter");
    const auto& last = TagSelectDialog::LastDialogParams();
    EXPECT_FALSE(last.ShowTags);
    EXPECT_TRUE(last.Analog);
    EXPECT_FALSE(last.Discrete);
    EXPECT_FALSE(last.Logical);
    EXPECT_EQ(last.Group, "Режимы");

    // The next picker starts from what was remembered.
    TTagSelectDialog next(nullptr, {}, "");
    EXPECT_TRUE(Find<QRadioButton>(&next, "VariablesRadio")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&next, "DiscreteCheck")->isChecked());
    ASSERT_TRUE(Find<QListWidget>(&next, "TagList")->currentItem());
    EXPECT_EQ(Find<QListWidget>(&next, "TagList")->currentItem()->text(), "Counter");
}

TEST_F(TagPicker, OnlyTheAllowedSourceIsOffered)
{
    TagSelectDialog::LastDialogParams().ShowTags = true;
    TTagSelectOptions options;
    options.TagsAllowed = false;
    TTagSelectDialog d(nullptr, options, "");
    EXPECT_FALSE(Find<QRadioButton>(&d, "TagsRadio")->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(&d, "VariablesRadio")->isChecked());
    EXPECT_EQ(Texts(Find<QListWidget>(&d, "GroupList")), (QStringList{"Режимы"}));
}

TEST_F(TagPicker, MultipleSelectionJoinsNamesWithCrLf)
{
    TTagSelectOptions options;
    options.MultiSelect = true;
    std::string text = "Pump1";  // ignored in multiple selection
    const bool chosen = RunModal(
        [](QWidget* d) {
            auto* groups = Find<QListWidget>(d, "GroupList");
            EXPECT_EQ(groups->currentItem(), nullptr);
            groups->setCurrentRow(0);
            auto* tags = Find<QListWidget>(d, "TagList");
            tags->item(3)->setSelected(true);
            tags->item(0)->setSelected(true);
            EXPECT_TRUE(Find<QPushButton>(d, "OkButton")->isEnabled());
            Find<QPushButton>(d, "OkButton")->click();
        },
        [&] { return TagSelectDialog::ExecuteTagSelectDialog(nullptr, options, text); });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(text, "Level\r\nAlarm");
}

TEST_F(TagPicker, WithTheCurrentTagUnchosenTheFirstChosenIsDescribedAndRemembered)
{
    TTagSelectOptions options;
    options.MultiSelect = true;
    TTagSelectDialog d(nullptr, options, "");
    Find<QListWidget>(&d, "GroupList")->setCurrentRow(0);
    auto* tags = Find<QListWidget>(&d, "TagList");
    tags->item(1)->setSelected(true);
    tags->setCurrentRow(3, QItemSelectionModel::Select);
    EXPECT_EQ(Find<QLabel>(&d, "Description")->text(), "Авария");
    // As a control click takes the current tag out of the choice.
    tags->setCurrentRow(3, QItemSelectionModel::Deselect);
    EXPECT_EQ(Find<QLabel>(&d, "Description")->text(), "Уставка уровня");
    EXPECT_TRUE(Find<QPushButton>(&d, "OkButton")->isEnabled());
    d.accept();
    EXPECT_EQ(d.Result(), "Уставка");
    EXPECT_EQ(TagSelectDialog::LastDialogParams().Tag, "Уставка");
}

TEST(About, ShowsTheLibraryTextsAndClosesOnDa)
{
    QWidget owner;
    RunModal(
        [&](QWidget* d) {
            EXPECT_EQ(d->parentWidget(), &owner);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("О библиотеке расширений Kovaltrima..."));
            auto* text = d->findChild<QLabel*>("AboutText");
            ASSERT_NE(text, nullptr);
            const QStringList lines = text->text().split('\n');
            ASSERT_EQ(lines.size(), 3);
            EXPECT_EQ(lines[0], QStringLiteral("Библиотека графической поддержки проекта Kovaltrima"));
            EXPECT_EQ(lines[1], QStringLiteral("Версия 2.0"));
            auto* ok = d->findChild<QPushButton*>("OkButton");
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text(), QStringLiteral("Да"));
            ok->click();
        },
        [&] {
            AboutBox::ShowAboutBox(&owner);
            return 0;
        });
    EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty()) << "the box is freed when it closes";
}

TEST(About, ShowsAModulesOwnCaptionAndText)
{
    QWidget owner;
    RunModal(
        [&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Об агенте MODBUS-TCP"));
            auto* text = d->findChild<QLabel*>("AboutText");
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), QStringLiteral("\nБиблиотека работы с трендами Kovaltrima\n\nВерсия 2.0\n"));
            static_cast<QDialog*>(d)->reject();  // closing the window works as well as "Да"
        },
        [&] {
            AboutBox::ShowAboutBox(&owner, "Об агенте MODBUS-TCP",
                                   "\r\nБиблиотека работы с трендами Kovaltrima\r\n\r\nВерсия 2.0\r\n");
            return 0;
        });
}

// The file dialog of a pick is set up as the pick says, and the pick shows its kind, title
// and filter to the answerer.
TEST(PickFile, TheFileDialogIsSetUpAsThePickAsks)
{
    using HostUi::TPick;
    struct TRow {
        const char* Name;
        DialogKit::TFilePick Pick;
        TPick Kind;
        QFileDialog::FileMode Mode;
    };
    const auto pick = [](bool save, QString suffix, bool confirm, bool mustExist, bool qtDialog) {
        DialogKit::TFilePick p;
        p.Title = QStringLiteral("Загрузить...");
        p.Filter = QStringLiteral("Bitmaps (*.bmp);;Все файлы (*.*)");
        p.Folder = "/tmp";
        p.Save = save;
        p.DefaultSuffix = suffix;
        p.ConfirmOverwrite = confirm;
        p.MustExist = mustExist;
        p.QtDialog = qtDialog;
        return p;
    };
    const TRow rows[] = {
        {"an open of an existing file", pick(false, {}, true, true, false), TPick::OpenFile, QFileDialog::ExistingFile},
        {"an open of any name, Qt's dialog", pick(false, {}, true, false, true), TPick::OpenFile, QFileDialog::AnyFile},
        {"a save that confirms a replace", pick(true, "txt", true, true, false), TPick::SaveFile, QFileDialog::AnyFile},
        {"a save that does not, Qt's dialog", pick(true, {}, false, true, true), TPick::SaveFile, QFileDialog::AnyFile},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ScriptedUi::TScript ui;
        QWidget owner;
        ui.Answer<QFileDialog>([&](QFileDialog& d) {
            EXPECT_EQ(d.parentWidget(), &owner);
            EXPECT_EQ(d.windowTitle(), row.Pick.Title);
            EXPECT_EQ(d.nameFilters(), (QStringList{"Bitmaps (*.bmp)", "Все файлы (*.*)"}));
            EXPECT_EQ(d.selectedNameFilter(), "Bitmaps (*.bmp)");
            EXPECT_EQ(d.directory().absolutePath(), "/tmp");
            EXPECT_EQ(d.acceptMode(), row.Pick.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            EXPECT_EQ(d.fileMode(), row.Mode);
            EXPECT_EQ(d.defaultSuffix(), row.Pick.DefaultSuffix);
            EXPECT_EQ(d.testOption(QFileDialog::DontConfirmOverwrite), !row.Pick.ConfirmOverwrite);
            EXPECT_EQ(d.testOption(QFileDialog::DontUseNativeDialog), row.Pick.QtDialog);
            return false;
        });
        QString filter = "untouched";
        EXPECT_EQ(DialogKit::PickFile(&owner, row.Pick, &filter), "") << "the dialog was cancelled";
        EXPECT_EQ(filter, "untouched");
        EXPECT_EQ(ui.LastPickKind(), row.Kind);
        EXPECT_EQ(ui.LastPickOwner(), &owner);
        EXPECT_EQ(ui.LastPickHint().Title, "Загрузить...");
        EXPECT_EQ(ui.LastPickHint().Filter, "Bitmaps (*.bmp);;Все файлы (*.*)");
    }
}

// The filter a pick reports: the one chosen in the dialog; for a file the answerer gave,
// the first whose patterns match its name (in any case), else the first.
TEST(PickFile, TheChosenFilterIsTheDialogsOrTheOneTheNameMatches)
{
    TempDir::TTempDir dir;
    DialogKit::TFilePick pick;
    pick.Title = QStringLiteral("Сохранить данные как...");
    pick.Filter = QStringLiteral("Текстовый файл (*.txt);;Точечный рисунок (*.bmp);;Картинки (*.png *.jpg)");
    pick.Save = true;
    ScriptedUi::TScript ui;
    ui.Answer<QFileDialog>([&](QFileDialog& d) {
        d.selectNameFilter(QStringLiteral("Точечный рисунок (*.bmp)"));
        d.selectFile(QString::fromStdString(dir.Path("chart")));
        return true;
    });
    QString filter;
    EXPECT_EQ(DialogKit::PickFile(nullptr, pick, &filter), dir.Path("chart"));
    EXPECT_EQ(filter, "Точечный рисунок (*.bmp)");

    const struct {
        const char* Answer;
        const char* Filter;
    } answers[] = {
        {"picture.BMP", "Точечный рисунок (*.bmp)"},
        {"photo.jpg", "Картинки (*.png *.jpg)"},
        {"values", "Текстовый файл (*.txt)"},
        {"data.csv", "Текстовый файл (*.txt)"},
    };
    for (const auto& a : answers) {
        ui.QueuePick(HostUi::TPick::SaveFile, dir.Path(a.Answer));
        EXPECT_EQ(DialogKit::PickFile(nullptr, pick, &filter), dir.Path(a.Answer));
        EXPECT_EQ(filter, a.Filter) << a.Answer;
    }
}

// A pick with a check before close: the operator's dialog stays open while the check says
// no and closes on its yes; a file the answerer gives without the dialog is not checked.
TEST(PickFile, TheCheckBeforeCloseKeepsTheDialogOpenUntilItAgrees)
{
    TempDir::TTempDir dir;
    dir.Write("a.bmp", "a");
    DialogKit::TFilePick pick;
    pick.Title = QStringLiteral("Загрузить...");
    pick.Filter = QStringLiteral("Bitmaps (*.bmp)");
    pick.QtDialog = true;
    std::vector<std::string> checked;
    QWidget* checkedOver = nullptr;
    bool agree = false;
    pick.BeforeClose = [&](QWidget* dialog, const std::string& file) {
        checked.push_back(file);
        checkedOver = dialog;
        return agree;
    };
    ScriptedUi::TScript ui;
    bool openAfterNo = false, openAfterYes = true;
    QWidget* shown = nullptr;
    ui.Drive([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        shown = d;
        d->selectFile(QString::fromStdString(dir.Path("a.bmp")));
        QDialog* confirm = d;  // the dialog's "Открыть"
        confirm->accept();
        openAfterNo = d->isVisible();
        agree = true;
        confirm->accept();
        openAfterYes = d->isVisible();
        if (openAfterYes)
            d->reject();
    });
    EXPECT_EQ(DialogKit::PickFile(nullptr, pick), dir.Path("a.bmp"));
    EXPECT_TRUE(openAfterNo);
    EXPECT_FALSE(openAfterYes);
    EXPECT_EQ(checked, (std::vector<std::string>{dir.Path("a.bmp"), dir.Path("a.bmp")}));
    EXPECT_EQ(checkedOver, shown) << "the check shows over the dialog";

    checked.clear();
    ui.QueuePick(HostUi::TPick::OpenFile, dir.Path("b.bmp"));
    EXPECT_EQ(DialogKit::PickFile(nullptr, pick), dir.Path("b.bmp"));
    EXPECT_TRUE(checked.empty());
}

}  // namespace
