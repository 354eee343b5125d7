/*
 * Builds the main window from the primary screen's scale, the start-up settings and the engine
 * that engine::FfmpegEngine() returns, records a start-up mark after each stage, then creates the
 * message box and the playback host, opens the source named in the arguments and runs the window's
 * modal loop. With --first-paint-exit or --first-picture-exit, the first paint, or the first
 * picture painted by the main view's panel, prints a monotonic time stamp and closes the window.
 * Run returns 0 however the loop ends.
 */
#include "application.h"

#include "engine_context.h"
#include "main_window.h"
#include "message_box.h"
#include "movie_static.h"
#include "playback_host.h"
#include "settings_store.h"
#include "skin_accessible.h"
#include "startup_trace.h"
#include "ui_scale.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace kv::app {

int CQuillonApp::Run(const QStringList& arguments) {
    const bool firstPaintExit = arguments.contains(QStringLiteral("--first-paint-exit"));
    const bool firstPictureExit = arguments.contains(QStringLiteral("--first-picture-exit"));
    const UiScale scale = UiScale::ForScreen(QGuiApplication::primaryScreen());
    InstallSkinAccessibility();
    CQuillonDlg window(scale, SettingsAtStartup(), engine::FfmpegEngine());
    StartupMark("window-constructed");
    // Prints the time stamp and closes the viewer (start-up measurement).
    const auto reportAndClose = [&window](const char* what) {
        std::printf("%s %lld\n", what, MonotonicNanos());
        // The flush makes sure the stamp reaches a pipe or file before the window closes and the
        // process goes on to exit.
        std::fflush(stdout);
        // Shutdown runs before accept, so the window has stopped its own work before exec returns.
        window.Shutdown();
        window.accept();
    };
    // This handler has no once-only guard, unlike the picture handlers below, so the first-paint
    // mark is recorded on every firstPainted.
    QObject::connect(&window, &CQuillonDlg::firstPainted, &window,
                     [firstPaintExit, reportAndClose] {
                         StartupMark("first-paint");
                         if (firstPaintExit) {
                             reportAndClose("first-paint");
                         }
                     });
    // The handler above is connected before Initialise, so a firstPainted emitted during
    // initialisation still reaches it.
    window.Initialise();
    StartupMark("window-initialised");
    // The first picture of the first recording: the main view's panel painted
    // a picture the engine presented. Queued, so that the paint is on screen.
    for (int camera = 0; camera < 2; ++camera) {
        QObject::connect(
            window.Panel(camera), &playback::CMovieStatic::picturePainted, &window,
            [&window, camera, firstPictureExit, reportAndClose, done = false]() mutable {
                if (done || camera != window.mainView()) {
                    return;
                }
                done = true;
                StartupMark("first-picture");
                if (firstPictureExit) {
                    reportAndClose("first-picture");
                }
            },
            Qt::QueuedConnection);
    }
    // These are declared after the window, so they are destroyed before it when Run returns.
    CMsgBox messages(&window, window.Scale(), window.Fonts().pt10());
    PlaybackHost playback(window, messages);
    StartupMark("playback-host-created");
    // The whole argument list is passed on, including the two exit flags.
    playback.StartWithInitialSource(arguments);
    StartupMark("initial-source-opened");
    // The loop's result is ignored.
    window.exec();
    return 0;
}

} // namespace kv::app
