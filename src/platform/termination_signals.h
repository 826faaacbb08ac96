#pragma once

#include <QObject>

#include <memory>

namespace brevolta {

// The requests to end that reach the program from outside its windows: SIGTERM (a logout, a
// `kill`), SIGINT (Ctrl+C in the terminal it was started from) and SIGHUP (that terminal
// closed). Each one arrives as `received` on the thread that made this object, from its event
// loop, so whatever the receiver does runs as any other event's handler does; the signal
// handler itself only writes a byte into a pipe.
//
// One object at a time: it takes the three signals from the process while it lives and gives
// back what they did before when it goes. Where the system has no such signals the object is
// made all the same and never reports one.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the signals are taken: false where the system has none of them, where the pipe
    // could not be made, or while another object holds them.
    bool isListening() const;

Q_SIGNALS:
    // The signal's number (SIGTERM, SIGINT, SIGHUP), once for each one caught, in order.
    void received(int signalNumber);

private:
    struct Listener;
    std::unique_ptr<Listener> listener_;
};

}  // namespace brevolta
