/*
 * Joins one full read of a log file to the view built from it, then turns later growth of the file
 * into lines to add. noteRead comes first and drops any earlier build; noteShown completes the new
 * one, and until then look reports nothing. When look answers Append, the lines wait in pending_
 * for apply.
 */
#include "core/logview/log_follower.h"

namespace brevolta {

void LogFollower::clear() {
    file_.clear();
    lines_.clear();
    shown_.clear();
    pending_ = {};
}

void LogFollower::noteRead(const QByteArray& nativePath, FileIdentity identity,
                           QByteArrayView bytes) {
    clear();
    file_.reset(nativePath, identity, bytes);
    lines_.reset(bytes);
}

void LogFollower::noteShown(ShownLog::Build build, const RichDocument& doc,
                            const MemoryStream& filteredText) {
    if (!file_.isSet()) {
        return;
    }
    shown_.reset(std::move(build), doc, filteredText, lines_.waiting());
}

LogFollower::Step LogFollower::look() {
    if (!isSet()) {
        return Step::None;
    }
    const GrowingFile::Look look = file_.look();
    switch (look.change) {
        case GrowingFile::Change::None:
            return Step::None;
        case GrowingFile::Change::Changed:
            return Step::Reload;
        case GrowingFile::Change::Missing:
            return Step::Wait;
        case GrowingFile::Change::Grown:
            break;
    }
    const QByteArray complete = lines_.take(look.appended);
    if (complete.isEmpty()) {
        return Step::None;
    }
    // This overwrites what an earlier look prepared, so an Append has to be applied before looking
    // again.
    pending_ = shown_.prepare(LineList::fromBytes(complete));
    return pending_.changesView ? Step::Append : Step::None;
}

qsizetype LogFollower::apply(RichDocument& doc, MemoryStream& filteredText) {
    const qsizetype first = shown_.apply(pending_, doc, filteredText);
    pending_ = {};
    return first;
}

}  // namespace brevolta
