/*
 * Runs scripted sequences of events through ProgramEnding, a state machine that decides how a
 * program shuts down, and checks every answer and every state on the way. Each move goes through
 * answer(), which calls the method for that event and turns the result into text; the state is
 * then read back and compared by name. No window or file takes part: events stand in for popups,
 * modal windows and writes, so the order of the moves is the whole scenario. A request or the
 * session's end first answers "later", and steps then cancel what is open until one closes the
 * window or ends quietly.
 */
#include "core/app/program_ending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevolta {
namespace {

using State = ProgramEnding::State;
using Open = ProgramEnding::Open;

// What happens to the program, one event at a time, and what the ending answers.
enum class Event {
    Request,         // a termination signal
    SessionEnds,     // the session's end
    StepPopup,       // a step finds a popup open
    StepModal,       // a step finds a modal window
    StepNothing,     // a step finds nothing open
    ModalFinished,   // the modal window cancelled has finished
    CloseStarts,     // the window's close, the menu's, or the one a step made
    Written,         // config.ini written
    CloseFailed,     // its write failed, the box shown and gone
    SessionBoxShown  // the session's save failed and showed the box
};

// Turns one event into one call on the ending. The methods return a Step, a Close or nothing at
// all, so each result becomes a string and a single column of expected answers can hold them all.
// The call changes the ending, so it must be made exactly once per move.
std::string answer(ProgramEnding& ending, Event event) {
    auto step = [](ProgramEnding::Step s) -> std::string {
        switch (s) {
            case ProgramEnding::Step::None:
                return "none";
            case ProgramEnding::Step::Later:
                return "later";
            case ProgramEnding::Step::ClosePopup:
                return "close popup";
            case ProgramEnding::Step::RejectModal:
                return "reject modal";
            case ProgramEnding::Step::CloseWindow:
                return "close window";
            case ProgramEnding::Step::EndQuietly:
                return "end quietly";
        }
        // Reached only by a value the switch doesn't name. No row expects "?", so such an answer
        // fails the test and is not mistaken for a known one.
        return "?";
    };
    switch (event) {
        case Event::Request:
            return step(ending.requested());
        case Event::SessionEnds:
            return step(ending.sessionEnds());
        case Event::StepPopup:
            return step(ending.step(Open::Popup));
        case Event::StepModal:
            return step(ending.step(Open::Modal));
        case Event::StepNothing:
            return step(ending.step(Open::Nothing));
        case Event::ModalFinished:
            return step(ending.modalFinished());
        case Event::CloseStarts:
            // A starting close answers with its own type. Write leaves the ending in Closing until
            // a later event, such as Written or CloseFailed, moves it on, while WriteQuietly
            // already has it in Ended and needs no report of the result.
            switch (ending.closeStarted()) {
                case ProgramEnding::Close::Write:
                    return "write";
                case ProgramEnding::Close::WriteQuietly:
                    return "write quietly";
                case ProgramEnding::Close::Accept:
                    return "accept";
                case ProgramEnding::Close::Refuse:
                    return "refuse";
            }
            return "?";
        case Event::Written:
            // The reports return nothing, so the answer is the empty string and their effect shows
            // only in the state checked afterwards.
            ending.written();
            return {};
        case Event::CloseFailed:
            ending.closeFailed();
            return {};
        case Event::SessionBoxShown:
            // Leaves the state at Running but is remembered: the next request then ends quietly
            // instead of closing the window.
            ending.failureShownOutsideAClose();
            return {};
    }
    return "?";
}

// Gives the state a readable name, so that a failed comparison prints "closing" against "running"
// rather than the value of an enumerator.
const char* nameOf(State state) {
    switch (state) {
        case State::Running:
            return "running";
        case State::Dismissing:
            return "dismissing";
        case State::Closing:
            return "closing";
        case State::Ended:
            return "ended";
    }
    return "?";
}

// One row of a scenario: the event to send, the text answer() must give for it, and the state the
// ending must be in straight afterwards.
struct Move {
    Event event;
    std::string answer;  // empty for the events that answer nothing
    State after;
};

struct Case {
    const char* what;
    std::vector<Move> moves;
};

// Modal windows are waited for and popups are not. After "reject modal" a step answers "none"
// until ModalFinished arrives, which answers "later" to ask for another step; after "close popup"
// the next step goes straight on. ModalFinished with no rejected window pending answers "none" and
// leaves the state alone.
TEST(ProgramEnding, EveryWayToTheEnd) {
    using E = Event;
    using S = State;
    // What a step answers with nothing open depends on what came before. After a first request it
    // is "close window" and the state returns to Running, because the close then reports itself
    // through CloseStarts, which needs Running to answer "write". Once a failure box was shown, or
    // the session ends, the same step answers "end quietly" and goes to Ended with no close in
    // between. A request that arrives in Closing moves to Dismissing, and the CloseFailed that
    // follows must not pull the state back to Running.
    const Case cases[] = {
        {"the window's close writes and ends",
         {{E::CloseStarts, "write", S::Closing},
          {E::Written, "", S::Ended},
          {E::CloseStarts, "accept", S::Ended},
          {E::Request, "none", S::Ended}}},
        {"the window's close that cannot write keeps the program, every time",
         {{E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running},
          {E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running}}},
        {"a request with nothing open closes the window, which writes",
         {{E::Request, "later", S::Dismissing},
          {E::StepNothing, "close window", S::Running},
          {E::CloseStarts, "write", S::Closing},
          {E::Written, "", S::Ended}}},
        {"popups and modal windows are cancelled, the innermost first, each waited for",
         {{E::Request, "later", S::Dismissing},
          {E::StepPopup, "close popup", S::Dismissing},
          {E::StepModal, "reject modal", S::Dismissing},
          // a step before the modal window has finished does nothing
          {E::StepNothing, "none", S::Dismissing},
          {E::ModalFinished, "later", S::Dismissing},
          {E::StepModal, "reject modal", S::Dismissing},
          {E::ModalFinished, "later", S::Dismissing},
          {E::StepNothing, "close window", S::Running},
          {E::CloseStarts, "write", S::Closing}}},
        {"a second request while the first dismisses changes nothing",
         {{E::Request, "later", S::Dismissing},
          {E::Request, "none", S::Dismissing},
          {E::StepNothing, "close window", S::Running}}},
        {"a finished modal window no step waits for changes nothing",
         {{E::ModalFinished, "none", S::Running},
          {E::Request, "later", S::Dismissing},
          {E::ModalFinished, "none", S::Dismissing}}},
        {"a request's first failed write shows the box and the program stays",
         {{E::Request, "later", S::Dismissing},
          {E::StepNothing, "close window", S::Running},
          {E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running}}},
        {"a request while the box of the failed write is up cancels it and ends quietly",
         {{E::CloseStarts, "write", S::Closing},
          {E::Request, "later", S::Dismissing},
          {E::StepModal, "reject modal", S::Dismissing},
          {E::ModalFinished, "later", S::Dismissing},
          {E::CloseFailed, "", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended},
          {E::CloseStarts, "accept", S::Ended}}},
        {"a request after the box was shown ends quietly; the window's close still writes",
         {{E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running},
          {E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running},
          {E::Request, "later", S::Dismissing},
          {E::StepPopup, "close popup", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended}}},
        {"a close of the player's before a request's steps stands for the request",
         {{E::Request, "later", S::Dismissing},
          {E::CloseStarts, "write", S::Closing},
          {E::StepNothing, "none", S::Closing},
          {E::CloseFailed, "", S::Running}}},
        {"a close of the player's while a quiet end dismisses ends quietly too",
         {{E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running},
          {E::Request, "later", S::Dismissing},
          {E::CloseStarts, "write quietly", S::Ended},
          {E::StepNothing, "none", S::Ended}}},
        {"a close while a close is under way is refused",
         {{E::CloseStarts, "write", S::Closing}, {E::CloseStarts, "refuse", S::Closing}}},
        {"the session's end ends quietly at once",
         {{E::SessionEnds, "later", S::Dismissing},
          {E::StepModal, "reject modal", S::Dismissing},
          {E::ModalFinished, "later", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended}}},
        {"the session's end makes a request under way end quietly",
         {{E::Request, "later", S::Dismissing},
          {E::SessionEnds, "none", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended}}},
        {"the session's end during the box of a failed close",
         {{E::CloseStarts, "write", S::Closing},
          {E::SessionEnds, "later", S::Dismissing},
          {E::CloseFailed, "", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended}}},
        {"the session save's box counts as the box shown",
         {{E::SessionBoxShown, "", S::Running},
          {E::Request, "later", S::Dismissing},
          {E::StepNothing, "end quietly", S::Ended}}},
        {"a write that succeeds after a failed one ends the program",
         {{E::CloseStarts, "write", S::Closing},
          {E::CloseFailed, "", S::Running},
          {E::CloseStarts, "write", S::Closing},
          {E::Written, "", S::Ended},
          {E::SessionEnds, "none", S::Ended}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new ending for every case, since it remembers past failures: one kept from an earlier
        // row would answer "end quietly" where this row expects "close window".
        ProgramEnding ending;
        EXPECT_EQ(ending.state(), State::Running);
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            // Moves are counted from 0 in the failure message, so "move 2" is the third entry of
            // the case.
            SCOPED_TRACE("move " + std::to_string(i));
            const Move& m = c.moves[i];
            // This line sends the event as well as checking its answer, so it has to come before
            // the state is read. A mismatch doesn't stop the loop, and later moves of the same
            // case may then fail as a consequence.
            EXPECT_EQ(answer(ending, m.event), m.answer);
            EXPECT_STREQ(nameOf(ending.state()), nameOf(m.after));
        }
    }
}

}  // namespace
}  // namespace brevolta
