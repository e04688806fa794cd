#include "platform/win/QtSetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace QtSetup {

namespace {

QtMessageHandler gPrevious = nullptr;
std::atomic<bool> gRussian{false};

// Notes of Qt's platform layer that tell a user nothing they could act on. A machine
// without a sound server is one of them: the alarm view journals once that it has no audio
// output, where the operator looks.
bool Harmless(QtMsgType type, const QString& text)
{
    if (type != QtWarningMsg)
        return false;
    return text == QLatin1String("This plugin does not support propagateSizeHints()") ||
           text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
           text.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed"));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (Harmless(type, text))
        return;
    if (gPrevious)
        gPrevious(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void InstallRussian()
{
    // Owned by the application: it goes with it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        gRussian.store(true);
    else
        delete translator;
}

}  // namespace

void Prepare()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gPrevious = qInstallMessageHandler(Filter);
        // Runs at once when the application exists, else as soon as it is made.
        qAddPreRoutine(InstallRussian);
    });
}

bool RussianLoaded()
{
    return gRussian.load();
}

}  // namespace QtSetup
