// A process with one window: prints its handle, reports every message but WM_CLOSE and
// WM_DESTROY on stdout as "msg <number> <wParam> <lParam>", and ends on WM_CLOSE.
#include "platform/win/Window.h"

#include <QCoreApplication>

#include <signal.h>
#include <sys/prctl.h>
#include <cstdio>

int main(int argc, char** argv)
{
    // Never outlive the test that started us.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    Win::HWND self = 0;
    self = Win::CreateWindowHandle([&self](Win::UINT msg, Win::WPARAM w, Win::LPARAM l) -> Win::LRESULT {
        if (msg == Win::WM_CLOSE) {
            Win::DestroyWindowHandle(self);
            QCoreApplication::exit(0);
        } else if (msg != Win::WM_DESTROY) {
            std::printf("msg %u %llu %lld\n", msg, static_cast<unsigned long long>(w), static_cast<long long>(l));
            std::fflush(stdout);
        }
        return 0;
    });
    if (self == 0)
        return 2;
    std::printf("%u\n", self);
    std::fflush(stdout);
    return app.exec();
}
