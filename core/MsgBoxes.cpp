#include "core/MsgBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <deque>
#include <mutex>

#include "platform/text/Cp1251.h"

namespace MsgBoxes {

namespace {

constexpr size_t kLogDepth = 1000;

std::mutex Lock;
std::deque<int32_t> Answers;
std::deque<TShownBox> Shown;
std::function<void(const TShownBox&)> Sink;
bool InteractiveForTests = false;

int32_t ShowDialog(TKind kind, const std::string& caption, const std::string& text)
{
    QMessageBox box(kind == TKind::Error  ? QMessageBox::Critical
                    : kind == TKind::Info ? QMessageBox::Information
                                          : QMessageBox::Question,
                    QString::fromStdString(caption), QString::fromStdString(text));
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = nullptr;
    if (kind == TKind::Question)
        no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no ? no : yes);
    box.exec();
    return box.clickedButton() == yes ? kYes : kNo;
}

int32_t Show(TKind kind, const char* caption, const char* text)
{
    TShownBox shown{kind, Cp1251::ToUtf8(caption ? caption : ""), Cp1251::ToUtf8(text ? text : ""), 0};
    bool scripted = false;
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (!Answers.empty()) {
            shown.Answer = Answers.front();
            Answers.pop_front();
            scripted = true;
        }
    }
    if (!scripted) {
        if (Interactive() && QThread::currentThread() == qApp->thread())
            shown.Answer = ShowDialog(kind, shown.Caption, shown.Text);
        else
            shown.Answer = kind == TKind::Question ? kNo : kYes;
    }
    std::function<void(const TShownBox&)> sink;
    {
        std::lock_guard<std::mutex> lock(Lock);
        Shown.push_back(shown);
        while (Shown.size() > kLogDepth)
            Shown.pop_front();
        sink = Sink;
    }
    if (sink)
        sink(shown);
    return shown.Answer;
}

}  // namespace

bool Interactive()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    if (InteractiveForTests)
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void SetInteractiveForTests(bool on)
{
    InteractiveForTests = on;
}

void PushAnswer(int32_t answer)
{
    std::lock_guard<std::mutex> lock(Lock);
    Answers.push_back(answer);
}

void ClearAnswers()
{
    std::lock_guard<std::mutex> lock(Lock);
    Answers.clear();
}

std::vector<TShownBox> Log()
{
    std::lock_guard<std::mutex> lock(Lock);
    return {Shown.begin(), Shown.end()};
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(Lock);
    Shown.clear();
}

void SetSink(std::function<void(const TShownBox&)> sink)
{
    std::lock_guard<std::mutex> lock(Lock);
    Sink = std::move(sink);
}

}  // namespace MsgBoxes

using MsgBoxes::TKind;

extern "C" {

int32_t ErrorMessage(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Error, caption, text);
}
int32_t ErrorMessageExt(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Error, caption, text);
}
int32_t InfoMessage(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Info, caption, text);
}
int32_t InfoMessageExt(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Info, caption, text);
}
int32_t QuestionMessage(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Question, caption, text);
}
int32_t QuestionMessageExt(uint32_t, const char* caption, const char* text, int32_t)
{
    return MsgBoxes::Show(TKind::Question, caption, text);
}
}
