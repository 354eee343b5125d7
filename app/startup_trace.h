#pragma once

// Time stamps of the viewer's start-up, for measuring where its time goes.
// With KOLVISTA_STARTUP_TRACE set in the environment each stage is written
// once, the first time it is reached, as "startup <stage> <monotonic ns>" on
// the standard error; without it nothing is written.
namespace kv::app {

// CLOCK_MONOTONIC in nanoseconds.
long long MonotonicNanos();

// Writes the stage's time stamp when tracing is on and the stage was not
// written before.
void StartupMark(const char* stage);

} // namespace kv::app
