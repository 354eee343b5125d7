/*
 * Finds the options that are answered before a window is made, and holds the viewer's help text.
 */
#include "viewer_options.h"

#include <string_view>

namespace kv::app {

EarlyOption FindEarlyOption(int argc, const char* const* argv) {
    // argv[0] is skipped. The first match wins ("--version -h" gives Version), and every other
    // argument, such as a SOURCE or Qt's options, is passed over without stopping the scan.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            return EarlyOption::Help;
        }
        if (argument == "--version") {
            return EarlyOption::Version;
        }
    }
    return EarlyOption::None;
}

// The whole text ends in a newline.
std::string ViewerHelp() {
    return "usage: kolvista [OPTION...] [SOURCE]\n"
           "       kolvista --help | --version\n"
           "\n"
           "Plays the front and rear recordings of a car drive recorder in step, with\n"
           "their telemetry (time, speed, acceleration, events) and the driven track.\n"
           "\n"
           "SOURCE  a card (a folder holding Normal/Front or Parking/Front), a folder of\n"
           "        recordings, or one recording file. Without it the viewer opens the\n"
           "        card of a removable volume (under /media or /run/media), else the\n"
           "        folder or file chosen last time.\n"
           "\n"
           "options:\n"
           "  -h, --help              print this text and exit\n"
           "  --version               print the version and exit\n"
           "  --first-paint-exit      print \"first-paint NS\" (monotonic clock) once the\n"
           "                          window has painted, then close\n"
           "  --first-picture-exit    print \"first-picture NS\" once the first picture of\n"
           "                          the recording opened at start is shown, then close\n"
           "  -platform NAME          Qt's platform plugin (xcb, wayland, offscreen, ...);\n"
           "                          Qt's other options are taken as well\n"
           "\n"
           "The viewer needs a graphical session (X11 or Wayland: DISPLAY or\n"
           "WAYLAND_DISPLAY); without a screen, start it under xvfb-run.\n"
           "Settings: Default_Folder.ini in the current folder when it holds one,\n"
           "else ~/.config/Kolvista/Default_Folder.ini ($XDG_CONFIG_HOME/Kolvista).\n"
           "See kolvista(1); kolvista-cli(1) for the command-line tools.\n";
}

} // namespace kv::app
