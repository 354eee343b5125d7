#pragma once

#include <QtGlobal>

#include <string>

// Whether the viewer can reach a graphical session, decided before the Qt
// application object is made: Qt would abort without one, telling the user
// to reinstall.
namespace kv::app {

// What the decision reads from the environment (unset and empty alike are "").
struct DisplayEnvironment {
    std::string qtPlatform;     // QT_QPA_PLATFORM: a ';' list, each "name[:options]"
    std::string display;        // DISPLAY (X11)
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string waylandSocket;  // WAYLAND_SOCKET (a connection handed over)

    static DisplayEnvironment Current();
};

// The one line to print when the platform Qt would load needs a display
// server (xcb or wayland, also by default) and the environment names none;
// empty when the viewer can start. "-platform NAME" (or "--platform NAME",
// "-platform=NAME") among the arguments wins over QT_QPA_PLATFORM, as in Qt;
// "-display NAME" counts as a display.
std::string MissingDisplayMessage(const DisplayEnvironment& environment, int argc,
                                  const char* const* argv);

// While the application object is being made: a fatal message of Qt (the
// platform plugin could not reach the display DISPLAY names, for instance)
// prints one line naming the display variables and ends the process with
// status 1 instead of aborting. Returns the handler it replaced, to give back
// to qInstallMessageHandler afterwards.
QtMessageHandler InstallStartFailureNotice();

} // namespace kv::app
