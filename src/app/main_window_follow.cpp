// Follow: the shown log file watched while the game writes it.
#include "app/main_window.h"

#include "logview/message_view.h"
#include "platform/file_watch.h"
#include "widgets/group_bar.h"

#include <QApplication>
#include <QPointer>

namespace brevolta {

namespace {

constexpr int kFollowItem = 2;

}  // namespace

void MainWindow::toggleFollow() {
    state_.followLog = !state_.followLog;
    if (state_.followLog) {
        state_.followLogStored = true;
    }
    setFollowItem();
    updateWatch();
    // What was appended while it was off shows at once.
    followedFileChanged();
}

void MainWindow::setFollowItem() {
    showSwitchItem(RzGroup2->item(kFollowItem), QStringLiteral("Follow"), state_.followLog);
}

void MainWindow::updateWatch() {
    if (state_.followLog && follower_.isSet()) {
        logWatch_->watch(follower_.path());
    } else {
        logWatch_->stop();
    }
}

void MainWindow::followedFileChanged() {
    if (!state_.followLog) {
        return;
    }
    switch (follower_.look()) {
        case LogFollower::Step::None:
        case LogFollower::Step::Wait:
            // A file deleted or moved away may come back; until then the view keeps it.
            return;
        case LogFollower::Step::Append:
            RzRichEdit1->changeTail(
                [this](RichDocument& doc) { return follower_.apply(doc, *state_.filteredText); });
            return;
        case LogFollower::Step::Reload: {
            // As F2 reads it, but the player's typing or browsing goes on where it was.
            const QPointer<QWidget> focus = QApplication::focusWidget();
            RefreshView(1);
            if (focus) {
                focus->setFocus();
            }
            return;
        }
    }
}

}  // namespace brevolta
