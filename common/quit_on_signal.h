#pragma once

#include <initializer_list>

class QObject;

namespace karvo {

// Ends the event loop normally (QCoreApplication::quit(), so that the program saves and
// closes what it holds) when one of signalNumbers arrives. The handler only writes a byte to
// a socket the event loop watches; the loop reads everything there, so a burst of signals
// ends it once and leaves nothing behind. The watcher lives as long as context. One call
// per process: a second one changes nothing and returns false, as does a failure to set up
// the socket or a handler.
bool quitOnSignals(std::initializer_list<int> signalNumbers, QObject *context);

} // namespace karvo
