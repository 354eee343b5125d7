#pragma once

// The files of a clip beside the videos and the telemetry: the stills of the
// moment's frame from both cameras (front.jpg, rear.jpg, with the EXIF block
// the viewer's stills carry), the printable report page (report.html) and,
// when asked, the front video with a caption (front-overlay.mp4).
// Both the command line and the viewer add them to their clip requests.

#include "clip_export.h"

namespace kv::engine {

struct ClipExtras {
    // Also front-overlay.mp4: the front pictures encoded again with the
    // recorder's time, speed and position in a corner (clip_overlay.h).
    bool overlay = false;
};

// Sets request.addFiles to write the stills and the report page of the
// request's moment (and the overlay video when asked). The hook keeps a copy
// of the request as it is now: call this once the request is complete.
void AddStillsAndReport(ClipRequest& request, ClipExtras extras = {});

} // namespace kv::engine
