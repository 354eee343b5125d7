#include "application.h"
#include "display_check.h"
#include "kolvista_version.h"
#include "startup_trace.h"
#include "viewer_options.h"

#include <QApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    kv::app::StartupMark("main");
    // Answered before anything graphical starts, so also over ssh or in a
    // console without a display.
    switch (kv::app::FindEarlyOption(argc, argv)) {
    case kv::app::EarlyOption::Help:
        std::fputs(kv::app::ViewerHelp().c_str(), stdout);
        return 0;
    case kv::app::EarlyOption::Version:
        std::printf("kolvista %s\n", kv::kProgramVersion);
        return 0;
    case kv::app::EarlyOption::None:
        break;
    }
    if (const std::string missing =
            kv::app::MissingDisplayMessage(kv::app::DisplayEnvironment::Current(), argc, argv);
        !missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 1;
    }
    // The map's web view shares its GL contexts with the widgets; Qt WebEngine
    // needs this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QtMessageHandler previousHandler = kv::app::InstallStartFailureNotice();
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    kv::app::StartupMark("qapplication");
    QApplication::setApplicationName(QStringLiteral("Kolvista"));
    // The installed menu entry (kolvista.desktop): desktops match the window to
    // the entry and its icon by this name.
    QApplication::setDesktopFileName(QStringLiteral("kolvista"));
    return kv::app::CQuillonApp().Run(QApplication::arguments());
}
