#include "core/app/program_ending.h"

namespace brevolta {

ProgramEnding::Step ProgramEnding::startDismissing(bool quietly) {
    state_ = State::Dismissing;
    endsQuietly_ = quietly;
    awaitingModal_ = false;
    // Never inside the caller's own handler: what is open is cancelled from the event loop.
    return Step::Later;
}

ProgramEnding::Step ProgramEnding::requested() {
    switch (state_) {
        case State::Running:
            return startDismissing(failureShown_);
        case State::Closing:
            // The close's error box is up.
            return startDismissing(true);
        case State::Dismissing:
        case State::Ended:
            break;
    }
    return Step::None;
}

ProgramEnding::Step ProgramEnding::sessionEnds() {
    switch (state_) {
        case State::Running:
        case State::Closing:
            return startDismissing(true);
        case State::Dismissing:
            endsQuietly_ = true;
            break;
        case State::Ended:
            break;
    }
    return Step::None;
}

ProgramEnding::Step ProgramEnding::step(Open open) {
    // A step left over from a request that a close took up, or one while a cancelled modal
    // window has not finished yet.
    if (state_ != State::Dismissing || awaitingModal_) {
        return Step::None;
    }
    switch (open) {
        case Open::Popup:
            return Step::ClosePopup;
        case Open::Modal:
            awaitingModal_ = true;
            return Step::RejectModal;
        case Open::Nothing:
            break;
    }
    if (endsQuietly_) {
        state_ = State::Ended;
        return Step::EndQuietly;
    }
    // The close that follows takes it from here.
    state_ = State::Running;
    return Step::CloseWindow;
}

ProgramEnding::Step ProgramEnding::modalFinished() {
    if (state_ != State::Dismissing || !awaitingModal_) {
        return Step::None;
    }
    awaitingModal_ = false;
    return Step::Later;
}

ProgramEnding::Close ProgramEnding::closeStarted() {
    switch (state_) {
        case State::Running:
            state_ = State::Closing;
            return Close::Write;
        case State::Dismissing:
            // The player's close came first and stands for the request.
            if (endsQuietly_) {
                state_ = State::Ended;
                return Close::WriteQuietly;
            }
            state_ = State::Closing;
            return Close::Write;
        case State::Closing:
            return Close::Refuse;
        case State::Ended:
            break;
    }
    return Close::Accept;
}

void ProgramEnding::written() {
    state_ = State::Ended;
}

void ProgramEnding::closeFailed() {
    failureShown_ = true;
    // A request that came while the box was up goes on ending the program.
    if (state_ == State::Closing) {
        state_ = State::Running;
    }
}

void ProgramEnding::failureShownOutsideAClose() {
    failureShown_ = true;
}

}  // namespace brevolta
