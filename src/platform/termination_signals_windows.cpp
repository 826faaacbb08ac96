#include "platform/termination_signals.h"

namespace brevolta {

// A windowed program on Windows has no console, so no Ctrl+C or console close reaches it,
// and the end of the session comes as the application's commitDataRequest. Nothing to take.
struct TerminationSignals::Listener {};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() = default;

bool TerminationSignals::isListening() const {
    return false;
}

}  // namespace brevolta
