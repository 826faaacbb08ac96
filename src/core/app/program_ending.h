#pragma once

namespace brevolta {

// How the program comes to its end, as one state with all its transitions here; the main
// window only does what each transition answers.
//
// The window's own close and the menu's "Выход" write config.ini and end the program; where
// the write fails, its error box is shown and the program stays. A request from outside (a
// termination signal) first cancels what is open, the innermost first: a popup is closed, a
// modal dialog is cancelled and waited for until it has finished, each from the event loop
// once the one before is gone, so the code that opened it has run on. Then the window is
// closed as the window manager closes it.
//
// Once the failed write's box has been shown, a further request, or one that comes while the
// box is up, cancels what is open and ends the program whatever the write gives: the player
// has been told, and a logout must not wait for a player who is not there. The session's end
// always ends it so.
class ProgramEnding {
public:
    enum class State {
        Running,     // nothing of an end under way
        Dismissing,  // a request cancels what is open, one step after the other
        Closing,     // a close writes config.ini, its error box perhaps up
        Ended,       // config.ini written or given up: the program ends
    };

    // What a step of dismissing finds open, the innermost first.
    enum class Open { Popup, Modal, Nothing };

    // What the window does next for a request.
    enum class Step {
        None,         // nothing
        Later,        // the next step, from the event loop
        ClosePopup,   // close the popup, then the next step from the event loop
        RejectModal,  // cancel the modal window; modalFinished() once it has finished
        CloseWindow,  // close the window as the window manager does: a close follows
        EndQuietly,   // write config.ini where it can be, and end either way
    };

    // What the window does with a close that starts.
    enum class Close {
        Write,         // write config.ini and end; closeFailed() after the error box
        WriteQuietly,  // write config.ini where it can be, and end either way
        Accept,        // the program is ending: the window may close
        Refuse,        // a close is under way: this one changes nothing
    };

    State state() const { return state_; }
    // From a request's first step, or a close's, until the program ends or the close's error
    // box is gone.
    bool closeUnderWay() const { return state_ == State::Dismissing || state_ == State::Closing; }
    bool hasEnded() const { return state_ == State::Ended; }
    // The box of a failed write of config.ini was shown in this run.
    bool writeFailureShown() const { return failureShown_; }

    // A termination signal.
    Step requested();
    // The session ends: a request that ends the program whatever the write gives.
    Step sessionEnds();
    // A step of dismissing, with what is open now.
    Step step(Open open);
    // The modal window a step cancelled has finished.
    Step modalFinished();

    // A close starts: the window's, the menu's, or the one a request's last step makes.
    Close closeStarted();
    // config.ini is written: the program ends.
    void written();
    // The close's write failed and its error box was shown and is gone.
    void closeFailed();
    // The box of a failed write is shown outside a close (the session's save).
    void failureShownOutsideAClose();

private:
    // Whether the request under way ends the program whatever the write gives.
    bool endsQuietly_ = false;
    // A step cancelled a modal window and waits for it to finish.
    bool awaitingModal_ = false;
    bool failureShown_ = false;
    State state_ = State::Running;

    Step startDismissing(bool quietly);
};

}  // namespace brevolta
