#pragma once
// Waiting in the window's thread with its events handled meanwhile, so that
// the window stays live while a run waits.

#include <functional>

namespace qv {

// Handles the application's events as they come until `done` holds (asked
// after the events and every few milliseconds) or, when `milliseconds` is
// not negative, that long has passed.
void HandleEventsUntil(const std::function<bool()>& done,
                       int milliseconds = -1);

}  // namespace qv
