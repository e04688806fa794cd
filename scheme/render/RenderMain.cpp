// kovrender: Skarnel's render tool, so that the host carries none of Skarnel's code.
// `kovhost render` checks its command line and runs this program beside it with the
// checked values in a fixed order:
//   kovrender PROJECT FORM OUT.png TICKS [TAG=VALUE ...]
// VALUE is a finite number with "." as its separator. Exit status 0 when the picture was written,
// 1 when it was not, 2 for a command line it cannot read or a tag the project does not
// have, 3 when the files it would copy of the project pass its bound.
#include <QApplication>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/win/QtSetup.h"
#include "scheme/render/SchemeRender.h"

namespace {

int Usage(const std::string& fault)
{
    std::fprintf(stderr, "kovrender: %s\nusage: kovrender PROJECT FORM OUT.png TICKS [TAG=VALUE ...]\n", fault.c_str());
    return 2;
}

template <typename T>
bool Whole(const std::string& text, T& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    return !text.empty() && error == std::errc() && end == last;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return Usage("PROJECT, FORM, OUT.png and TICKS are needed");
    SchemeRender::TOptions options;
    options.ProjectDir = argv[1];
    options.Form = argv[2];
    options.OutFile = argv[3];
    if (!Whole(argv[4], options.Ticks) || options.Ticks < 0 || options.Ticks > 100000)
        return Usage(std::string("TICKS must be a number from 0 to 100000, not \"") + argv[4] + "\"");
    for (int i = 5; i < argc; ++i) {
        const std::string item = argv[i];
        const size_t eq = item.find('=');
        float value = 0;
        if (eq == std::string::npos || eq == 0 || !Whole(item.substr(eq + 1), value))
            return Usage("TAG=VALUE expected, not \"" + item + "\"");
        // from_chars reads "nan" and "inf" too; no tag can hold them.
        if (!std::isfinite(value))
            return Usage("VALUE must be a finite number, not \"" + item + "\"");
        options.Values.emplace_back(item.substr(0, eq), value);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A copy that meets a file-size limit fails with its reason instead of ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    QtSetup::Prepare();
    QApplication app(argc, argv);
    std::string error;
    const int status = SchemeRender::Render(options, &error);
    if (status != SchemeRender::kWritten)
        std::fprintf(stderr, "kovrender: %s\n", error.c_str());
    return status;
}
