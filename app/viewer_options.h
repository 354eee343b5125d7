#pragma once

#include <string>

// The viewer's own options that are answered before any window exists (and so
// without a graphical session): --help and --version.
namespace kv::app {

enum class EarlyOption {
    None,    // start the viewer
    Help,    // -h or --help: print ViewerHelp() and exit
    Version, // --version: print "kolvista VERSION" and exit
};

// The first of -h, --help and --version among argv[1..argc-1]; None when
// neither is given.
EarlyOption FindEarlyOption(int argc, const char* const* argv);

// The text of kolvista --help: the arguments and options the viewer takes.
std::string ViewerHelp();

} // namespace kv::app
