// What the viewer decides before its application object exists: --help and
// --version, and whether a graphical session can be reached.

#include "display_check.h"
#include "viewer_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::app {
namespace {

// Holds an argument vector shaped like main's; argc() gives its length as an int, because
// FindEarlyOption and MissingDisplayMessage take an argc and argv pair.
struct Arguments {
    std::vector<const char*> argv;
    int argc() const { return static_cast<int>(argv.size()); }
};

// Puts the program name in front, where argv[0] sits on a real start, so each case lists only the
// words after it: {"--help"} becomes {"kolvista", "--help"} with argc 2.
Arguments Args(std::vector<const char*> rest) {
    rest.insert(rest.begin(), "kolvista");
    return {rest};
}

// Only the exact words "--help", "-h" and "--version" count, wherever they stand on the line. Near
// misses such as "--helpful" or "-version" give None, and when both options appear the earlier one
// decides.
TEST(ViewerStart, HelpAndVersionAreFoundAnywhereOnTheLine) {
    struct Case {
        std::vector<const char*> args;
        EarlyOption expected;
    };
    const std::vector<Case> cases = {
        {{}, EarlyOption::None},
        {{"/media/card"}, EarlyOption::None},
        {{"--first-paint-exit", "/media/card"}, EarlyOption::None},
        {{"--help"}, EarlyOption::Help},
        {{"-h"}, EarlyOption::Help},
        {{"/media/card", "--help"}, EarlyOption::Help},
        {{"--version"}, EarlyOption::Version},
        {{"-platform", "offscreen", "--version"}, EarlyOption::Version},
        {{"--version", "--help"}, EarlyOption::Version}, // the first one counts
        {{"--helpful"}, EarlyOption::None},
        {{"-version"}, EarlyOption::None},
    };
    for (const Case& c : cases) {
        const Arguments a = Args(c.args);
        // On failure the message names the case's last argument, or "(none)" for a bare start,
        // because that word usually tells which case broke.
        EXPECT_EQ(FindEarlyOption(a.argc(), a.argv.data()), c.expected)
            << (c.args.empty() ? "(none)" : c.args.back());
    }
}

// Each option is checked by plain substring search, so the help text only has to mention the
// option somewhere, in any order or layout.
TEST(ViewerStart, HelpNamesEveryOptionTheViewerTakes) {
    const std::string help = ViewerHelp();
    for (const char* option : {"--help", "--version", "--first-paint-exit", "--first-picture-exit",
                               "-platform", "SOURCE"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// Going by the cases' own descriptions, the four strings of a DisplayEnvironment are a platform
// name, an X11 display, a Wayland display and a handed-over Wayland connection, with empty meaning
// unset.
TEST(ViewerStart, MissingDisplayOnlyWhenThePlatformNeedsADisplayServer) {
    struct Case {
        const char* what;
        DisplayEnvironment environment;
        std::vector<const char*> args;
        bool refused;
    };
    // A platform list is refused only when none of its entries needs no display, so "wayland;xcb"
    // is refused and "xcb;offscreen" is not. "-platform" or "--platform" with a value overrides
    // the environment in either direction, while "-platform=offscreen", a bare "-platform" and a
    // path ending in "offscreen" are not taken as a platform.
    const std::vector<Case> cases = {
        {"nothing set: Qt's default platform needs X11 or Wayland", {}, {}, true},
        {"X11 display", {"", ":0", "", ""}, {}, false},
        {"Wayland display", {"", "", "wayland-0", ""}, {}, false},
        {"Wayland connection handed over", {"", "", "", "7"}, {}, false},
        {"xcb named, no display", {"xcb", "", "", ""}, {}, true},
        {"wayland named, no display", {"wayland", "", "", ""}, {}, true},
        {"wayland-egl named, no display", {"wayland-egl", "", "", ""}, {}, true},
        {"a list of display platforms", {"wayland;xcb", "", "", ""}, {}, true},
        {"xcb with plugin options", {"xcb:nograb", "", "", ""}, {}, true},
        {"offscreen", {"offscreen", "", "", ""}, {}, false},
        {"offscreen with options", {"offscreen:fontengine=freetype", "", "", ""}, {}, false},
        {"minimal", {"minimal", "", "", ""}, {}, false},
        {"vnc", {"vnc", "", "", ""}, {}, false},
        {"a list ending in offscreen", {"xcb;offscreen", "", "", ""}, {}, false},
        {"-platform offscreen wins over the environment",
         {"xcb", "", "", ""},
         {"-platform", "offscreen"},
         false},
        {"--platform offscreen", {}, {"--platform", "offscreen", "/media/card"}, false},
        {"Qt takes no -platform=offscreen", {}, {"-platform=offscreen"}, true},
        {"-platform xcb wins over offscreen",
         {"offscreen", "", "", ""},
         {"-platform", "xcb"},
         true},
        {"-display names the X11 display", {}, {"-display", ":3"}, false},
        {"-platform without its value is no option", {}, {"-platform"}, true},
        {"a folder named like a platform", {}, {"/media/offscreen"}, true},
    };
    for (const Case& c : cases) {
        const Arguments a = Args(c.args);
        const std::string message = MissingDisplayMessage(c.environment, a.argc(), a.argv.data());
        // A case is refused exactly when the message is non-empty, so the expected flag is
        // compared with that test.
        EXPECT_EQ(!message.empty(), c.refused) << c.what << ": " << message;
        // The refusal must fit on one terminal line and name DISPLAY, "X11 or Wayland" and an
        // xvfb-run command line.
        if (!message.empty()) {
            // One line for the terminal, saying what is missing and how to start.
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
            EXPECT_NE(message.find("DISPLAY"), std::string::npos) << c.what;
            EXPECT_NE(message.find("X11 or Wayland"), std::string::npos) << c.what;
            EXPECT_NE(message.find("xvfb-run kolvista"), std::string::npos) << c.what;
        }
    }
}

} // namespace
} // namespace kv::app
