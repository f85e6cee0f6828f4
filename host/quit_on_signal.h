#pragma once

namespace karvo {

// Ends the event loop normally (the frame is saved, the store closed) on SIGTERM, SIGINT and
// SIGHUP, which a desktop session sends its programs when the user logs out.
void quitOnTerminationSignals();

} // namespace karvo
