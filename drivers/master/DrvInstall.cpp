#include "drivers/master/DrvInstall.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/HostRecords.h"
#include "core/HostUi.h"
#include "core/MsgBoxes.h"
#include "kit/dialogs/DialogKit.h"
#include "platform/text/Cp1251.h"
#include "platform/text/FixedText.h"
#include "platform/text/Guid.h"
#include "platform/text/StringList.h"
#include "platform/win/WidgetWindow.h"

namespace DrvInstall {

namespace fs = std::filesystem;

const char* const kSeriousErrorText =
    "При установке драйвера произошли серьезные ошибки. Пожалуйста, проанализируйте журнал установки "
    "драйвера. В случае необходимости, сохраните содержимое журнала в файл и свяжитесь со службой "
    "технической поддержки компании Drevon Software House.";

const char* const kMinorErrorText =
    "При установке драйвера контроллера WAGO произошли ошибки, не влияющие на работоспособность драйвера. "
    "Проанализируйте журнал установки драйвера."
    " В случае необходимости, сохраните содержимое журнала в файл и свяжитесь со службой технической "
    "поддержки компании Drevon Software House.";

namespace {

const char* const kCopied = "Успешное копирование файла.";
const char* const kCopyFailed = "ERROR: Ошибка копирвания файла!";
const char* const kConfigWarning = "WARRNING: Файл конфигурации поумолчанию не определен.";

enum class TMissing { Serious, Warning, Skip };

struct TInstallStep {
    const char* Extension;
    const char* Stage;
    TMissing Missing;
    const char* MissingText;
    bool OnlyBetweenFolders;  // skipped when source and target are the same file
};

const TInstallStep kSteps[] = {
    {".srv", "Копируем сервер доступа к устройству...", TMissing::Serious, "ERROR: Файл не найден!", false},
    {".cfg", "Копируется конфигурационный файл по умолчанию...", TMissing::Warning, kConfigWarning, false},
    {".ini", "Копируется конфигурационный файл по умолчанию...", TMissing::Warning, kConfigWarning, true},
    {".edd", "Копируется файл описания устройства...", TMissing::Warning,
     "WARRNING: Файл описания устроства не определен.", true},
    {".ico", "Копируется файл пиктограммы сервера...", TMissing::Skip, "", false},
};

const char* const kRemovedExtensions[] = {".srv", ".cfg", ".ico", ".edd"};

bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The same file under two spellings counts as one path: copying it onto itself would
// empty it.
bool SamePath(const std::string& a, const std::string& b)
{
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal())
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// A copy never writes through a link that stands in the target's place.
bool CopyOver(const std::string& source, const std::string& target)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(target, error)))
        return false;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, error) && !error;
}

// Files only, as the system's own deletion does; a folder in a file's place stays.
bool DeleteFile(const std::string& path)
{
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error)))
        return false;
    return fs::remove(path, error) && !error;
}

}  // namespace

std::optional<std::string> JoinInFolder(const std::string& folder, const std::string& fileName)
{
    if (folder.empty() || fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName.find('\0') != std::string::npos)
        return std::nullopt;
    return (fs::path(folder) / fileName).string();
}

TInstallProcDialog::TInstallProcDialog(QWidget* owner, DrvShared::TDriver& driver) : QDialog(owner), FDriver(driver)
{
    setWindowTitle(QStringLiteral("Установка драйвера..."));
    MessageLabel = new QLabel(QString::fromUtf8(kSeriousErrorText));
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setWordWrap(true);
    ProcessMemo = new QPlainTextEdit;
    ProcessMemo->setObjectName(QStringLiteral("ProcessMemo"));
    ProcessMemo->setReadOnly(true);
    ProcessMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SaveButton = new QPushButton(QStringLiteral("Сохранить..."));
    CloseButton = new QPushButton(QStringLiteral("Закрыть"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MessageLabel);
    layout->addWidget(ProcessMemo, 1);
    layout->addLayout(buttons);
    resize(560, 420);
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveLogAs(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TInstallProcDialog::Log(const std::string& line)
{
    ProcessMemo->appendPlainText(QString::fromStdString(line));
}

bool TInstallProcDialog::Install(const std::string& sourceFolder, const std::string& targetFolder)
{
    FSeriousError = false;
    FSourceFolder = sourceFolder;
    FTargetFolder = targetFolder;

    HostRecords::TDlmDeviceInfo info{};
    FDriver.GetDeviceInfo(info);
    Log("GUID=" + Guid::ToString(Guid::FromBytes(info.Guid)));
    Log("Name=" + FixedText::ReadZ(info.Description));

    bool result = true;
    for (const TInstallStep& step : kSteps) {
        const std::string name = FDriver.BaseName() + step.Extension;
        const std::optional<std::string> source = JoinInFolder(sourceFolder, name);
        const std::optional<std::string> target = JoinInFolder(targetFolder, name);
        const bool serious = step.Missing == TMissing::Serious;
        if (!source || !target) {
            Log(step.Stage);
            Log("ERROR: Недопустимый путь к файлу: " + name);
            result = false;
            FSeriousError = FSeriousError || serious;
            continue;
        }
        const bool same = SamePath(*source, *target);
        const bool sourceExists = Exists(*source);
        if ((step.OnlyBetweenFolders && same) || (step.Missing == TMissing::Skip && !sourceExists))
            continue;
        Log(step.Stage);
        Log("Исходный файл: " + *source);
        Log("Целевой файл: " + *target);
        if (!sourceExists) {
            Log(step.MissingText);
            if (serious) {
                FSeriousError = true;
                result = false;
            }
            continue;
        }
        if (same || CopyOver(*source, *target)) {
            Log(kCopied);
            continue;
        }
        Log(kCopyFailed);
        result = false;
        FSeriousError = FSeriousError || serious;
    }
    if (!FSeriousError)
        MessageLabel->setText(QString::fromUtf8(kMinorErrorText));
    return result;
}

bool TInstallProcDialog::SaveLog(const std::string& path) const
{
    StringList::TStringList lines;
    const QStringList memo = ProcessMemo->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : memo)
        lines.Add(line.toStdString());
    return lines.SaveToFile(path);
}

void TInstallProcDialog::SaveLogAs()
{
    DialogKit::TFilePick pick;
    pick.Title = QStringLiteral("Сохранить журнал как...");
    pick.Filter = QStringLiteral("Текстовые файлы (*.txt)");
    pick.Save = true;
    pick.DefaultSuffix = QStringLiteral("txt");
    pick.QtDialog = true;
    const std::string path = DialogKit::PickFile(this, pick);
    if (!path.empty()) {
        if (!SaveLog(path))
            ErrorMessage(WidgetWindow::HandleOf(this), Cp1251::FromUtf8("Установка драйвера...").c_str(),
                         Cp1251::FromUtf8("Не удалось сохранить журнал в файл " + path).c_str(), 0);
    }
    reject();
}

bool InstallDriver(DrvShared::TDriver& driver, const std::string& sourceFolder, const std::string& targetFolder,
                   QWidget* owner)
{
    TInstallProcDialog dialog(owner, driver);
    if (dialog.Install(sourceFolder, targetFolder))
        return true;
    if (HostUi::Ui().MayShowWindows())
        HostUi::Ui().RunDialog(dialog);
    return !dialog.SeriousError();
}

bool RemoveDriver(DrvShared::TDriver& driver, const std::string& folder)
{
    bool result = true;
    for (const char* extension : kRemovedExtensions) {
        const std::optional<std::string> path = JoinInFolder(folder, driver.BaseName() + extension);
        if (!path)
            return false;
        if (result && Exists(*path))
            result = DeleteFile(*path);
    }
    return result;
}

}  // namespace DrvInstall
