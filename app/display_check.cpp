/*
 * Before the GUI starts, detects a start that would need an X11 or Wayland server when no variable
 * or argument points to one, and returns a message for that case. It also installs a Qt message
 * handler that turns a fatal Qt message into a short notice naming the display variables, then
 * exits with status 1. DisplayEnvironment::Current reads four variables, and MissingDisplayMessage
 * weighs them against the -platform and -display arguments.
 */
#include "display_check.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace kv::app {

namespace {

// An unset variable and an empty one both give an empty string.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The platform names of a Qt platform list: "wayland;xcb" or "xcb:option".
std::vector<std::string> PlatformNames(std::string_view list) {
    // For example, "wayland;xcb:opt" gives "wayland", then "xcb:opt" cut at the colon gives "xcb";
    // empty items, as in ";;xcb", are skipped.
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        std::string_view item = list.substr(0, end);
        item = item.substr(0, item.find(':'));
        if (!item.empty()) {
            names.emplace_back(item);
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return names;
}

bool NeedsDisplayServer(const std::string& name) {
    // The prefix also accepts variants whose names start with wayland.
    return name == "xcb" || name.starts_with("wayland");
}

// The value of a Qt option given as "-name VALUE" or "--name VALUE" (Qt
// takes no "-name=VALUE": it would start on its default platform); found
// stays false when the option is absent.
std::string OptionValue(int argc, const char* const* argv, std::string_view name, bool& found) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // "--platform" loses one dash here and one more below, so it is treated like "-platform".
        // When an option appears more than once, the last value wins; an option in the last
        // position, with no value after it, is not counted as found.
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (!argument.starts_with('-')) {
            continue;
        }
        argument.remove_prefix(1);
        if (argument == name && i + 1 < argc) {
            found = true;
            value = argv[++i];
        }
    }
    return value;
}

const char* Shown(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "unset";
}

QtMessageHandler previousHandler = nullptr;

void StartFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Non-fatal messages go to the earlier handler, or straight to stderr when there was none.
    if (type != QtFatalMsg) {
        if (previousHandler) {
            previousHandler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        }
        return;
    }
    std::fprintf(stderr,
                 "kolvista: the graphical session cannot be opened (DISPLAY %s, WAYLAND_DISPLAY "
                 "%s, QT_QPA_PLATFORM %s); start the viewer inside an X11 or Wayland desktop "
                 "session, or without a screen under xvfb-run\n",
                 Shown("DISPLAY"), Shown("WAYLAND_DISPLAY"), Shown("QT_QPA_PLATFORM"));
    std::fflush(stderr);
    // _Exit ends the process at once, without atexit handlers or stream flushing, which is why
    // stderr is flushed first.
    std::_Exit(1);
}

} // namespace

DisplayEnvironment DisplayEnvironment::Current() {
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"),
            Variable("WAYLAND_SOCKET")};
}

std::string MissingDisplayMessage(const DisplayEnvironment& environment, int argc,
                                  const char* const* argv) {
    bool platformGiven = false;
    const std::string platformArgument = OptionValue(argc, argv, "platform", platformGiven);
    bool displayGiven = false;
    OptionValue(argc, argv, "display", displayGiven);
    // Any display argument or display variable means there is no message to give.
    if (displayGiven || !environment.display.empty() || !environment.waylandDisplay.empty() ||
        !environment.waylandSocket.empty()) {
        return {};
    }
    const std::vector<std::string> names =
        PlatformNames(platformGiven ? platformArgument : environment.qtPlatform);
    for (const std::string& name : names) {
        // A single platform in the list that needs no server, such as "offscreen", is enough;
        // "wayland;xcb" passes every name and yields the message.
        if (!NeedsDisplayServer(name)) {
            return {}; // offscreen, minimal, vnc, eglfs, linuxfb...: no display server
        }
    }
    return "kolvista: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); the "
           "viewer needs X11 or Wayland: start it from the desktop's menu or a terminal in the "
           "desktop session (over ssh: ssh -X), or without a screen as: xvfb-run kolvista "
           "[SOURCE]";
}

QtMessageHandler InstallStartFailureNotice() {
    // The earlier handler is kept for forwarding and is also returned to the caller.
    previousHandler = qInstallMessageHandler(StartFailure);
    return previousHandler;
}

} // namespace kv::app
