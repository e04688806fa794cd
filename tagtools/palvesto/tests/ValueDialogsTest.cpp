// The run-time value dialogs offscreen: layouts of the window types, the password step,
// the write reaching the core once, and the watch confirming or timing out on a fake
// clock.
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "core/ExtRecords.h"
#include "core/Project.h"
#include "kit/extframe/Lib_Init.h"
#include "platform/format/Locale.h"
#include "platform/win/Window.h"
#include "tagtools/palvesto/AnalogValueDlg.h"
#include "tagtools/palvesto/LogicalValueDlg.h"
#include "tagtools/palvesto/tests/TagToolsFixture.h"
#include "testing/ScriptedUi.h"

namespace {

// The texts the operator reads, as they stand (not the code's constants, so that a drift shows).
const char* const kBadSettings = "Настройки сервиса противоречивы или сервис не настроен. Обратитесь к администратору.";

using AnalogValueDlg::TAnalogValuesDialog;
using LogicalValueDlg::TLogicalValuesDialog;
using TagToolsTest::TNotices;
using TagToolsTest::ValueOf;

// Puts the section header in front of the given keys. Each key line must bring its own "\r\n", and
// Text("") gives a section with no keys in it.
std::string Text(const std::string& lines)
{
    return "[Common]\r\n" + lines;
}

class AnalogDialog : public TagToolsTest::TProjectTest {};
class SwitchDialog : public TagToolsTest::TProjectTest {};
class Watch : public TagToolsTest::TProjectTest {};

// Level holds 150 but its scale ends at 100, so the dialog opens at 100 and Ok() without any
// typing writes 100. The old value kept with the write is the shown 100, not the stored 150. The
// single notice shows that one Ok() makes one write.
TEST_F(AnalogDialog, OpensClampedAndOkWritesOnceWithTheShownValueAsOld)
{
    // The recorder looks up tag ids, so it needs the project that SetUp() has loaded, and it must
    // be registered before Ok() or the write would pass unrecorded.
    TNotices notices({"Level"});
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\n"));
    EXPECT_EQ(dialog.ValueEdit()->text(), "100");
    EXPECT_EQ(dialog.Knob()->Position(), 100.0);
    EXPECT_EQ(dialog.CommentLabel()->text().toStdString(),
              "Установите необходимое значение базовой нагрузки. Значение может находиться в диапазоне от 100 kW до "
              "1000 kW");
    EXPECT_EQ(dialog.ControlLabel()->text(), "Текущее значение параметра:");
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(notices.Entries.size(), 1u);
    EXPECT_EQ(notices.Entries[0].Value, 100.0f);
    ASSERT_TRUE(dialog.LastWrite());
    EXPECT_EQ(float(dialog.LastWrite()->OldValue), 100.0f);
    EXPECT_EQ(ValueOf("Level"), 100.0f);
}

// Range=1 takes wmin and wmax (10..90) in place of min and max (0..100). The representation tag
// supplies what is shown and what counts as the old value: 42 from Shown, though Level itself
// holds 150. The write still goes to Level, as its notice with 55 proves.
TEST_F(AnalogDialog, WorkingRangeAndRepresentation)
{
    TNotices notices({"Level"});
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\nRange=1\r\nRepresentation=Shown\r\n"));
    EXPECT_EQ(dialog.RangeMin(), 10.0f);
    EXPECT_EQ(dialog.RangeMax(), 90.0f);
    EXPECT_EQ(dialog.ValueEdit()->text(), "42");
    dialog.ValueEdit()->setText("55");
    dialog.Ok();
    ASSERT_EQ(notices.Entries.size(), 1u);
    EXPECT_EQ(notices.Entries[0].Value, 55.0f);
    EXPECT_EQ(float(dialog.LastWrite()->OldValue), 42.0f);
}

// A known tag is not enough: a representation that is named but not found disables the dialog just
// as a missing or unknown tag does. Leaving the representation out is allowed here, as the first
// test shows.
TEST_F(AnalogDialog, UnknownTagsDisableTheValueControls)
{
    struct TCase {
        const char* Name;
        std::string Params;
    };
    const TCase cases[] = {{"no tag", Text("")},
                           {"unknown tag", Text("Tag=Nothing\r\n")},
                           {"unknown representation", Text("Tag=Level\r\nRepresentation=Nothing\r\n")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAnalogValuesDialog dialog(nullptr, c.Params);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        EXPECT_FALSE(dialog.Knob()->isEnabled());
        EXPECT_FALSE(dialog.ValueEdit()->isEnabled());
        EXPECT_EQ(dialog.CommentLabel()->text().toStdString(), kBadSettings);
    }
}

// Text set in the edit moves the knob, and a spin step changes the edit. Steps stop at the range
// ends: 99,5 + 1 would be 100,5 and becomes 100, while 0,5 - 1 would be -0,5 and becomes 0. Text
// that cannot be read as a number puts the knob at 0.
TEST_F(AnalogDialog, SpinKnobAndEditStayInStep)
{
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\nDigits=2\r\nStep=1\r\n"));
    dialog.ValueEdit()->setText("99,5");
    EXPECT_FLOAT_EQ(dialog.Knob()->Position(), 99.5);
    dialog.Spin(+1);
    EXPECT_EQ(dialog.ValueEdit()->text(), "100");
    dialog.ValueEdit()->setText("0,5");
    dialog.Spin(-1);
    EXPECT_EQ(dialog.ValueEdit()->text(), "0");
    // The knob puts whole numbers into the edit, whatever the digits.
    dialog.Knob()->SetPosition(37.25);
    EXPECT_EQ(dialog.ValueEdit()->text(), "37");
    dialog.ValueEdit()->setText("abc");
    EXPECT_EQ(dialog.Knob()->Position(), 0.0);
}

// "Да" on a text that is no number writes nothing, says why over the dialog and keeps it
// open; an empty edit the same.
TEST_F(AnalogDialog, ATextThatIsNoNumberIsRefusedWithAWord)
{
    TNotices notices({"Shown"});
    // The parent exists so that the owner check below can tell the dialog from its host: the
    // message box must belong to the dialog itself.
    QWidget host;
    TAnalogValuesDialog dialog(&host, Text("Tag=Shown\r\nDigits=2\r\n"));
    ScriptedUi::TScript ui;
    struct TCase {
        const char* Typed;
        const char* Said;
    };
    // "45,533,5" is made only of keys that the edit accepts, so the refusal has to come from Ok(),
    // which reads the text as a whole.
    const TCase cases[] = {
        {"45,533,5", "Введённый текст \"45,533,5\" не является числом. Значение не записано."},
        {"", "Введённый текст \"\" не является числом. Значение не записано."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // The box log is cleared for each case so that the count of one below covers this case
        // alone. The answer is scripted before Ok(), because the box opens during that call.
        MsgBoxes::ClearLog();
        ui.AnswerBoxes({MsgBoxes::kYes});
        dialog.ValueEdit()->clear();
        // Real key events go through the edit's key filter, which setText() bypasses. The check on
        // the next line proves that the filter let the whole text in.
        QTest::keyClicks(dialog.ValueEdit(), c.Typed);
        EXPECT_EQ(dialog.ValueEdit()->text(), c.Typed);
        dialog.Ok();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        const auto boxes = MsgBoxes::Log();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Kind, MsgBoxes::TKind::Error);
        EXPECT_EQ(boxes[0].Caption, "Ошибка");
        EXPECT_EQ(boxes[0].Text, c.Said);
        EXPECT_EQ(ui.LastBoxOwner(), &dialog);
        EXPECT_EQ(dialog.ValueEdit()->text(), c.Typed) << "the text stays for a correction";
    }
    // One recorder and one dialog serve both cases, so an empty list here means that neither
    // refusal wrote anything. The same dialog then accepts the corrected text.
    EXPECT_TRUE(notices.Entries.empty());
    // Corrected, it is written.
    dialog.ValueEdit()->setText("45,5");
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(notices.Entries.size(), 1u);
    EXPECT_FLOAT_EQ(notices.Entries[0].Value, 45.5f);
}

// The letter and the minus are dropped with either setting. The comma passes only when decimals
// are allowed: "1a2,5-" leaves 125 with Digits=0 and 12,5 with Digits=2.
TEST_F(AnalogDialog, EditTakesDigitsAndTheCommaOnlyWithDecimals)
{
    for (const int digits : {0, 2}) {
        SCOPED_TRACE(digits);
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\nDigits=" + std::to_string(digits) + "\r\n"));
        dialog.ValueEdit()->clear();
        QTest::keyClicks(dialog.ValueEdit(), "1a2,5-");
        EXPECT_EQ(dialog.ValueEdit()->text(), digits == 0 ? "125" : "12,5");
    }
}

// The project's decimal separator in every number the dialog shows (the knob's display
// and scale, the edit) and in the key the edit takes; "," is taken whatever the project's.
TEST(AnalogDialogNumbers, ShowTheProjectsDecimalSeparator)
{
    // Loading a project with its own separator changes the shared locale settings, so they are
    // saved here and put back at the end for the tests that follow. Keep to EXPECT inside the
    // loop: a failing ASSERT would return at once and skip the restore.
    const Locale::TFormatSettings before = Locale::Get();
    struct TCase {
        const char* Separator;
        const char* Shown;  // 60.5 in the edit and on the knob
        const char* Whole;  // 60 on the knob, one decimal
        const char* Typed;
        const char* Taken;
    };
    // Typing "1.2,5" tells the two projects apart. With "," as the separator the point is dropped
    // and 12,5 remains; with "." both characters are taken, and the edit holds 1.2,5, which need
    // not be a number at this stage.
    for (const TCase& c : {TCase{",", "60,5", "60,0", "1.2,5", "12,5"}, TCase{".", "60.5", "60.0", "1.2,5", "1.2,5"}}) {
        SCOPED_TRACE(c.Separator);
        TempProject::TTempProject project;
        project.Load("id;name;type;description;value;min;max;wmin;wmax\n1;Level;analog;Уровень;60.5;0;100;0;100\n",
                     std::string("[Project]\nName=Numbers\nDecimalSeparator=") + c.Separator + "\n");
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\nDigits=1\r\n"));
        EXPECT_EQ(dialog.ValueEdit()->text(), c.Shown);
        EXPECT_EQ(dialog.Knob()->DisplayText(), c.Shown);
        dialog.Knob()->SetPosition(60);
        EXPECT_EQ(dialog.Knob()->DisplayText(), c.Whole);
        dialog.ValueEdit()->clear();
        QTest::keyClicks(dialog.ValueEdit(), c.Typed);
        EXPECT_EQ(dialog.ValueEdit()->text(), c.Taken);
    }
    Locale::Set(before);
}

// Two outcomes that must not be mixed up: a number outside the range is written at the nearest end
// and closes the dialog, while an empty text writes nothing and leaves the dialog unaccepted.
TEST_F(AnalogDialog, OutOfRangeIsClampedNotANumberWritesNothing)
{
    TNotices notices({"Level"});
    {
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\n"));
        dialog.ValueEdit()->setText("");
        dialog.Ok();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(notices.Entries.empty());
    }
    // Level's scale range is 0..100.
    struct TCase {
        const char* Typed;
        float Written;
    };
    // setText() is needed for "-5", since the key filter would drop the minus. The "0" case runs
    // when Level already holds 0 from the case before, so the tag's value alone could not prove a
    // write there; LastWrite() does.
    for (const TCase& c : {TCase{"150", 100.0f}, TCase{"-5", 0.0f}, TCase{"0", 0.0f}, TCase{"100", 100.0f}}) {
        SCOPED_TRACE(c.Typed);
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Level\r\n"));
        dialog.ValueEdit()->setText(c.Typed);
        dialog.Ok();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.LastWrite());
        EXPECT_EQ(float(dialog.LastWrite()->Value), c.Written);
        EXPECT_EQ(ValueOf("Level"), c.Written);
    }
}

// Access Type 1 compares with the password in the parameters and ignores letter case and
// surrounding blanks. Access Type 2 compares with the operator's password, which the fixture
// stores as a hash line, and there the case counts: "смена 7" is refused.
TEST_F(AnalogDialog, PasswordCases)
{
    struct TCase {
        const char* Name;
        std::string Params;
        const char* Typed;
        bool Accepted;
    };
    const TCase cases[] = {
        {"no password", "Access Type=0\r\n", "", true},
        {"open, other case and blanks", "Access Type=1\r\nPassword=Клапан \r\n", "  кЛАПАН ", true},
        {"open, wrong", "Access Type=1\r\nPassword=Клапан\r\n", "Клапан2", false},
        {"operator's", "Access Type=2\r\n", "Смена 7", true},
        {"operator's is exact", "Access Type=2\r\n", "смена 7", false},
    };
    // The number is raised before each use, so the cases enter 44, 45, 46 and so on. Shown starts
    // at 42, so no case writes a value that the tag already holds.
    int value = 43;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNotices notices({"Shown"});
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\n" + c.Params));
        EXPECT_EQ(dialog.PasswordEdit()->isEnabled(), c.Params != "Access Type=0\r\n");
        dialog.ValueEdit()->setText(QString::number(++value));
        dialog.PasswordEdit()->setText(QString::fromStdString(c.Typed));
        dialog.Ok();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
        EXPECT_EQ(notices.Entries.size(), c.Accepted ? 1u : 0u);
        // A refusal turns the label into the error text and empties the password edit, so the next
        // attempt starts from a blank field.
        if (!c.Accepted) {
            EXPECT_EQ(dialog.PasswordLabel()->text().toStdString(), "Пароль не верен !!!:");
            EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
        }
    }
}

// A refused password leaves the dialog usable: the next key in the password edit brings the normal
// prompt back, and a second Ok() can succeed. The single notice at the end also proves that the
// refused attempt wrote nothing.
TEST_F(AnalogDialog, WrongPasswordRecoversAtTheNextKey)
{
    TNotices notices({"Shown"});
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\nAccess Type=2\r\n"));
    dialog.PasswordEdit()->setText("x");
    dialog.Ok();
    EXPECT_EQ(dialog.PasswordLabel()->text().toStdString(), "Пароль не верен !!!:");
    // This has to be a key event in the password edit, since it is the key that restores the
    // prompt.
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_X);
    EXPECT_EQ(dialog.PasswordLabel()->text().toStdString(), "Пароль доступа:");
    dialog.PasswordEdit()->setText("Смена 7");
    dialog.ValueEdit()->setText("43");
    EXPECT_EQ(dialog.PasswordLabel()->text().toStdString(), "Пароль доступа:");
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(notices.Entries.size(), 1u);
}

TEST_F(AnalogDialog, WindowTypesAndPlacement)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct TCase {
        const char* Name;
        std::string Params;
        uint8_t Type;
        std::string Frame;
        QSize Size;
        QPoint OkAt;
        std::optional<QPoint> At;
    };
    // Near the right or bottom edge the window is moved back from the point by 469 or 370, four
    // less than its size of 473 x 374. On a screen 1000 wide the point X is 990 and the left edge
    // 521. A point near the top keeps its Y, as the 5 in the last case does. A fragment name turns
    // type 4 into type 3 with the smaller 420 x 294 window, yet the shift stays 469. Types 0 and 1
    // get no place from the point.
    const TCase cases[] = {
        {"standard", "Dialog Type=0\r\n", 0, "", QSize(420, 315), QPoint(133, 261), std::nullopt},
        {"rectangle", "Dialog Type=1\r\n", 1, "RECT_FRAME", QSize(420, 294), QPoint(133, 261), std::nullopt},
        {"pointer at the top left", "Dialog Type=2\r\n", 2, "RECT_TYPE3_FRAME", QSize(473, 374), QPoint(182, 340),
         QPoint(-1, -1)},
        {"pointer at the bottom right",
         "Dialog Type=4\r\nPoint X=" + std::to_string(screen.width() - 10) +
             "\r\nPoint Y=" + std::to_string(screen.height() - 10) + "\r\n",
         4, "ROUND_RECT_TYPE2_FRAME", QSize(473, 374), QPoint(133, 261),
         QPoint(screen.width() - 10 - 469, screen.height() - 10 - 370)},
        {"fragment keeps the place, not the pointer",
         "Dialog Type=4\r\nFragment Name=Pump\r\nPoint X=" + std::to_string(screen.width() - 10) + "\r\nPoint Y=5\r\n",
         3, "ROUND_RECT_FRAME", QSize(420, 294), QPoint(133, 261), QPoint(screen.width() - 10 - 469, 5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\n" + c.Params));
        EXPECT_EQ(dialog.WindowType(), c.Type);
        EXPECT_EQ(dialog.FrameName(), c.Frame);
        EXPECT_EQ(dialog.size(), c.Size);
        EXPECT_EQ(dialog.OkButton()->pos(), c.OkAt);
        EXPECT_EQ(dialog.PlacedAt(), c.At);
        // Only the standard window has no shape of its own; the other types are cut to the outline
        // of their frame picture.
        EXPECT_EQ(dialog.Shape().isEmpty(), c.Type == 0);
        if (c.Type != 0) {
            // The inner area takes the dialog colour; outside the shape the key colour stays.
            const QImage& frame = dialog.FramePicture();
            // The dialog colour is held with blue in the high byte, while a QImage pixel has red
            // there, so the default 0xFCE0BA appears as 0xBAE0FC. The mask drops the alpha byte.
            EXPECT_EQ(frame.pixel(frame.width() / 2, frame.height() / 2) & 0xFFFFFF, 0xBAE0FCu);
            EXPECT_FALSE(dialog.Shape().contains(QPoint(0, 0)));
            EXPECT_TRUE(dialog.Shape().contains(QPoint(frame.width() / 2, frame.height() / 2)));
        }
    }
}

// The standard window is 420 x 315 outside, its frame included, and centred so.
TEST_F(AnalogDialog, TheStandardWindowIs420By315WithItsFrame)
{
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\nDialog Type=0\r\n"));
    dialog.show();
    // The frame margins are known only once the platform has put the window on screen, so they
    // must not be read before this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The offscreen platform gives a window a frame of 2 pixels a side.
    const QMargins frame = dialog.windowHandle()->frameMargins();
    EXPECT_FALSE(frame.isNull());
    EXPECT_EQ(dialog.frameGeometry().size(), QSize(420, 315));
    // The client area gives up the room for the frame: with 2 pixels a side it is 416 x 311. In
    // the window type test the dialog is never shown, so there size() is still the full 420 x 315.
    EXPECT_EQ(dialog.size(), QSize(420 - frame.left() - frame.right(), 315 - frame.top() - frame.bottom()));
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // Integer centres of even sizes can be a pixel off on each axis, hence a total distance of up
    // to 2.
    EXPECT_LE((dialog.frameGeometry().center() - centre).manhattanLength(), 2);
}

// The point in the parameters counts from the host's client origin: (10, 20) with an origin of
// (300, 200) places the dialog at (310, 220).
TEST_F(AnalogDialog, PointIsInTheHostWindowsClientCoordinates)
{
    const Win::HWND host = Win::CreateWindowHandle([](Win::UINT, Win::WPARAM, Win::LPARAM) { return 0; });
    ASSERT_NE(host, 0u);
    Win::SetClientOrigin(host, [] { return Win::TPoint{300, 200}; });
    ExtRecords::TExtInitInfo info{};
    info.Size = sizeof(info);
    info.HostWindow = host;
    info.RunMode = 1;
    // The host must be set before the dialog is built, because the place is worked out in the
    // constructor; the globals are already reset when it is checked. The reset matters to other
    // tests, whose points would otherwise be shifted by this host's origin.
    Lib_Init::InitGlobals(info);
    TAnalogValuesDialog dialog(nullptr, Text("Tag=Shown\r\nDialog Type=2\r\nPoint X=10\r\nPoint Y=20\r\n"));
    Lib_Init::ResetGlobals();
    Win::DestroyWindowHandle(host);
    EXPECT_EQ(dialog.FrameName(), "RECT_TYPE3_FRAME");
    EXPECT_EQ(dialog.PlacedAt(), QPoint(310, 220));
}

// Logical mode has two positions whatever the labels say: three are given here and two remain.
// Discrete mode takes one position per label. The position comes from the representation, rounded
// to a whole one: ModeShown holds 2,6 and gives 3, while the tag Mode itself holds 1.
TEST_F(SwitchDialog, LabelsByModeAndPositionFromTheRepresentation)
{
    TLogicalValuesDialog logical(nullptr,
                                 Text("Tag=Breaker\r\nList of Labels=Откл,Вкл,Авто\r\nRepresentation=Breaker\r\n"),
                                 LogicalValueDlg::TMode::Logical);
    EXPECT_EQ(logical.Switch()->PositionCount(), 2);
    EXPECT_EQ(logical.Switch()->Look().PointerHeight, 80);
    EXPECT_TRUE(logical.OkButton()->isEnabled());

    TLogicalValuesDialog discrete(nullptr, Text("Tag=Mode\r\nList of Labels=a,b,c,d\r\nRepresentation=ModeShown\r\n"),
                                  LogicalValueDlg::TMode::Discrete);
    EXPECT_EQ(discrete.Switch()->PositionCount(), 4);
    EXPECT_EQ(discrete.Switch()->Position(), 3.0);
    EXPECT_EQ(discrete.Switch()->Look().PointerHeight, 15);
    EXPECT_EQ(discrete.SwitchPanel()->width(), 395);  // no password
}

// Unlike the analog dialog, the switch dialogs need a representation. A known tag and valid labels
// do not make up for it, and only Cancel stays enabled.
TEST_F(SwitchDialog, WithoutRepresentationOnlyCancelWorks)
{
    TLogicalValuesDialog dialog(nullptr, Text("Tag=Mode\r\nList of Labels=a,b\r\n"), LogicalValueDlg::TMode::Discrete);
    EXPECT_FALSE(dialog.SwitchPanel()->isEnabled());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    EXPECT_EQ(dialog.CommentLabel()->text().toStdString(), kBadSettings);
}

TEST_F(SwitchDialog, WritesThePositionClampedToTheRange)
{
    // Both tags share one recorder and its entries pile up in order, so the first write is entry 0
    // and the Breaker write further down is entry 1.
    TNotices notices({"Breaker", "Mode"});
    TLogicalValuesDialog dialog(nullptr, Text("Tag=Mode\r\nList of Labels=a,b,c,d\r\nRepresentation=Mode\r\n"),
                                LogicalValueDlg::TMode::Discrete);
    dialog.Switch()->SetPosition(2);
    dialog.Ok();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(notices.Entries.size(), 1u);
    EXPECT_EQ(notices.Entries[0].Value, 2.0f);
    // The old value is the position shown at the start, which is 1 from Mode.
    EXPECT_EQ(float(dialog.LastWrite()->OldValue), 1.0f);

    // Breaker's range is 0..1: position 3 writes 1.
    TLogicalValuesDialog breaker(nullptr, Text("Tag=Breaker\r\nList of Labels=a,b,c,d\r\nRepresentation=Mode\r\n"),
                                 LogicalValueDlg::TMode::Discrete);
    breaker.Switch()->SetPosition(3);
    breaker.Ok();
    EXPECT_EQ(breaker.result(), QDialog::Accepted);
    ASSERT_EQ(notices.Entries.size(), 2u);
    EXPECT_EQ(notices.Entries[1].Value, 1.0f);
    EXPECT_EQ(ValueOf("Breaker"), 1.0f);
}

// ---- the watch ---------------------------------------------------------------------------

struct TWatched {
    explicit TWatched(const std::string& params) : Dialog(nullptr, Text("Tag=Shown\r\n" + params))
    {
        // The clock reads Now through a pointer to this object, so a TWatched must stay where it
        // was built. Tests advance Now by hand and then call WatchTick().
        Dialog.SetClock([this] { return Now; });
    }
    // Declared before Dialog so that it is destroyed after it: the dialog's clock can never read a
    // dead Now.
    uint64_t Now = 5000;
    TAnalogValuesDialog Dialog;
};

// The tenth is held between 10 and 500: 10000 would give 1000 and is cut to 500, while 5 gives 0
// and is raised to 10. Zero and negative time-outs also end at 10, so the interval is never zero
// or less.
TEST_F(Watch, IntervalIsATenthOfTheTimeOut)
{
    struct TCase {
        int32_t TimeOut;
        int Interval;
    };
    for (const TCase& c :
         {TCase{100, 10}, TCase{10000, 500}, TCase{2000, 200}, TCase{5, 10}, TCase{0, 10}, TCase{-40, 10}}) {
        SCOPED_TRACE(c.TimeOut);
        EXPECT_EQ(ValueDlgFrame::WatchInterval(c.TimeOut), c.Interval);
    }
}

// The watch compares the control tag with its value at the start, here 0, so any other value
// confirms. The write to Shown is already in the core while the dialog waits, and until the watch
// ends the operator can neither cancel nor write again.
TEST_F(Watch, AnyChangeConfirmsTheWrite)
{
    TWatched w("Check Process=1\r\nControl Tag Name=Ack\r\nTime Out=1000\r\n");
    w.Dialog.ValueEdit()->setText("50");
    w.Dialog.Ok();
    ASSERT_TRUE(w.Dialog.Watching());
    EXPECT_EQ(w.Dialog.TimerInterval(), 100);
    EXPECT_FALSE(w.Dialog.OkButton()->isEnabled());
    EXPECT_FALSE(w.Dialog.CancelButton()->isEnabled());
    EXPECT_FALSE(w.Dialog.ValueEdit()->isEnabled());
    EXPECT_EQ(ValueOf("Shown"), 50.0f);

    w.Now += 100;
    w.Dialog.WatchTick();  // no change yet: keeps waiting
    EXPECT_TRUE(w.Dialog.Watching());
    std::string error;
    ASSERT_TRUE(Project::SetValue("Ack", 1, &error)) << error;
    w.Now += 100;
    w.Dialog.WatchTick();
    EXPECT_EQ(w.Dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(w.Dialog.Watching());
}

// The clock starts at 5000 and the time-out is 1000. The ninth tick at 5900 still waits; the tenth
// at 6000 fails, so an elapsed time equal to the time-out already counts as over.
TEST_F(Watch, NoChangeFailsAtTheFirstTickAfterTheTimeOut)
{
    TWatched w("Check Process=1\r\nControl Tag Name=Ack\r\nTime Out=1000\r\nError Message=Нет ответа\r\n");
    w.Dialog.Ok();
    for (int i = 0; i < 9; ++i) {
        w.Now += 100;
        w.Dialog.WatchTick();
        ASSERT_TRUE(w.Dialog.Watching()) << i;
    }
    w.Now += 100;
    w.Dialog.WatchTick();
    EXPECT_FALSE(w.Dialog.Watching());
    EXPECT_NE(w.Dialog.result(), QDialog::Accepted);
    EXPECT_EQ(w.Dialog.CommentLabel()->text(), "Нет ответа");
    EXPECT_TRUE(w.Dialog.Knob()->isHidden());
    EXPECT_TRUE(w.Dialog.PasswordEdit()->isHidden());
    // With the value controls hidden, the error text moves up to where the knob stood.
    EXPECT_EQ(w.Dialog.CommentLabel()->y(), w.Dialog.Knob()->y());
    EXPECT_TRUE(w.Dialog.CancelButton()->isEnabled());
    EXPECT_FALSE(w.Dialog.OkButton()->isEnabled());
}

// With Type of control=1 the new value must also lie within 10..20. The 30 ends the watch after 1
// ms, long before the default time-out of 5000. The initial 5 lies outside the range as well, but
// it is the dialog's own write made before the watch and does not count as an answer.
TEST_F(Watch, RangeWatchFailsAtOnceOnAValueOutsideIt)
{
    TWatched w(
        "Check Process=1\r\nControl Tag Name=Ack\r\nType of control=1\r\nMinimum=10\r\nMaximum=20\r\n"
        "Init Ctrl Tag=1\r\nInit Ctrl Tag Value=5\r\n");
    w.Dialog.Ok();
    EXPECT_EQ(ValueOf("Ack"), 5.0f);  // the initial value went first
    std::string error;
    ASSERT_TRUE(Project::SetValue("Ack", 30, &error)) << error;
    w.Now += 1;
    w.Dialog.WatchTick();
    EXPECT_FALSE(w.Dialog.Watching());
    EXPECT_NE(w.Dialog.result(), QDialog::Accepted);

    // Ack still holds 30 from the first half when this watch starts. The 15 is set before the
    // first tick, so that tick sees a change into the range and confirms it.
    TWatched ok("Check Process=1\r\nControl Tag Name=Ack\r\nType of control=1\r\nMinimum=10\r\nMaximum=20\r\n");
    ok.Dialog.Ok();
    ASSERT_TRUE(Project::SetValue("Ack", 15, &error)) << error;
    ok.Dialog.WatchTick();
    EXPECT_EQ(ok.Dialog.result(), QDialog::Accepted);
}

// With the check on, a control tag that is missing or unknown is found out in Ok() before the
// write, so the tag is never changed without a way to confirm it.
TEST_F(Watch, ContradictorySettingsWriteNothing)
{
    TNotices notices({"Shown"});
    for (const char* params : {"Check Process=1\r\n", "Check Process=1\r\nControl Tag Name=Nothing\r\n"}) {
        SCOPED_TRACE(params);
        TWatched w(params);
        w.Dialog.Ok();
        EXPECT_FALSE(w.Dialog.Watching());
        EXPECT_EQ(w.Dialog.CommentLabel()->text().toStdString(), kBadSettings);
    }
    // This check has to stay ahead of the last dialog, whose accepted write goes to the recorded
    // tag Shown.
    EXPECT_TRUE(notices.Entries.empty());
    // Without the check a control tag name is ignored.
    TWatched w("Check Process=0\r\nControl Tag Name=Nothing\r\n");
    w.Dialog.Ok();
    EXPECT_EQ(w.Dialog.result(), QDialog::Accepted);
}

}  // namespace
