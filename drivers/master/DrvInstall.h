#pragma once
// Installation and removal of the driver's files. Installation copies the server program,
// the default configuration, the description and the icon from a source folder into the
// folder where the host keeps its drivers, logging every step; the log is shown only when
// something went wrong. Removal deletes the same kind of files again.
//
// Every file is the folder joined with the driver's name and an extension, as a plain file
// name directly inside that folder: a name that would reach outside it is refused, and the
// real path keeps its letter case.
#include <QDialog>
#include <optional>
#include <string>

#include "drivers/engine/DrvDevice.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace DrvInstall {

extern const char* const kSeriousErrorText;
extern const char* const kMinorErrorText;

// folder / fileName, or nothing when the folder is empty or the name is not a plain file
// name (empty, ".", "..", or holding a path separator).
std::optional<std::string> JoinInFolder(const std::string& folder, const std::string& fileName);

class TInstallProcDialog : public QDialog {
public:
    TInstallProcDialog(QWidget* owner, DrvShared::TDriver& driver);

    // Copies the files and logs each step into the memo; true when the server file is in
    // place and every other copy that was attempted succeeded.
    bool Install(const std::string& sourceFolder, const std::string& targetFolder);
    bool SeriousError() const { return FSeriousError; }
    // Writes the memo's lines into path (code page 1251, CR LF); false when it could not.
    bool SaveLog(const std::string& path) const;
    // "Сохранить...": asks for a file, saves the log there, then closes.
    void SaveLogAs();

    QLabel* MessageLabel;
    QPlainTextEdit* ProcessMemo;
    QPushButton* SaveButton;
    QPushButton* CloseButton;

private:
    void Log(const std::string& line);

    DrvShared::TDriver& FDriver;
    std::string FSourceFolder;
    std::string FTargetFolder;
    bool FSeriousError = false;
};

// Runs Install; when it failed, shows the log (only with an interactive display). True
// unless a serious error occurred.
bool InstallDriver(DrvShared::TDriver& driver, const std::string& sourceFolder, const std::string& targetFolder,
                   QWidget* owner);

// Deletes the server program, the configuration, the icon and the description from the
// folder, in that order, each only when it exists; stops at the first that cannot be
// deleted. True when every file found was deleted.
bool RemoveDriver(DrvShared::TDriver& driver, const std::string& folder);

}  // namespace DrvInstall
