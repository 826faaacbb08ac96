/*
 * Keeps the results of a folder search as a two-level tree: files on top, and under them their
 * matching lines, followed by an error row if reading failed. addNews() turns the search's news
 * into rows, announcing insertions to the views as it goes, and clear() must come between two
 * searches because file numbers and the match length belong to one search. An index holds no
 * pointer, only an internal id that tells a file's row from a row below it; index(), parent(),
 * data() and placeOf() all rely on that numbering.
 */
#include "logview/folder_search_results.h"

#include "core/base/cp1251.h"
#include "core/text/visible_text.h"

#include <QColor>
#include <QVariantList>

namespace brevolta {

namespace {

// The internal id of a file's row; a line's row carries its file's row plus one.
constexpr quintptr kFileRowId = 0;

constexpr QChar kEllipsis = u'\u2026';

}  // namespace

FolderSearchResults::FolderSearchResults(QObject* parent) : QAbstractItemModel(parent) {}

// files_ and fileIndex_ run in parallel, one entry per file row, so they are emptied together
// within one reset.
void FolderSearchResults::clear() {
    beginResetModel();
    files_.clear();
    fileIndex_.clear();
    endResetModel();
}

// Only the last row is compared, so the news of one file has to come in an unbroken run: a file
// number that returns after another file's gets a new row. Rows thus follow the order in which
// files first report, not their numbers.
int FolderSearchResults::fileRow(int file, const QByteArray& name) {
    if (!fileIndex_.empty() && fileIndex_.back() == file) {
        return static_cast<int>(files_.size()) - 1;
    }
    const int row = static_cast<int>(files_.size());
    beginInsertRows({}, row, row);
    // The raw name is kept for opening the file, next to the readable form made once for display.
    files_.push_back(File{name, visibleText(fileNameText(name)), 0, {}, {}});
    fileIndex_.push_back(file);
    endInsertRows();
    return row;
}

void FolderSearchResults::addNews(const std::vector<FolderSearch::FileNews>& news,
                                  const QByteArrayList& names, qsizetype matchLength) {
    matchLength_ = matchLength;
    for (const FolderSearch::FileNews& item : news) {
        const int row = fileRow(item.file, names.at(item.file));
        // Taken only after fileRow(), which may grow files_ and so invalidate earlier references.
        File& file = files_[static_cast<std::size_t>(row)];
        const QModelIndex parent = index(row, 0);
        if (!item.lines.empty()) {
            const int first = rowsUnder(file);
            beginInsertRows(parent, first, first + static_cast<int>(item.lines.size()) - 1);
            for (const MatchedLine& found : item.lines) {
                // firstMatch keeps the offset in the whole line, for going to the match in the
                // file, while marks are offsets in the shown text. front() requires that a
                // reported line has at least one match.
                Line line{found.number, fromCp1251(found.text), {}, found.matches.front()};
                // A line shown in part says so at the end it was cut.
                qsizetype shift = -found.textStart;
                if (found.textStart > 0) {
                    line.text.prepend(kEllipsis);
                    shift += 1;
                }
                if (found.textStart + found.text.size() < found.length) {
                    line.text.append(kEllipsis);
                }
                // Offsets in the whole line become offsets in the shown part. If the part starts
                // at 100, shift is -100 + 1 for the ellipsis, so a match at 130 is marked at 31.
                for (const qsizetype m : found.matches) {
                    line.marks.push_back(m + shift);
                }
                file.lines.push_back(std::move(line));
            }
            endInsertRows();
        }
        // Only the first error of a file is kept, so it has at most one error row.
        if (!item.error.isEmpty() && file.error.isEmpty()) {
            beginInsertRows(parent, rowsUnder(file), rowsUnder(file));
            file.error = item.error;
            endInsertRows();
        }
        // The news carries the file's total so far, not an increase, so it is assigned. The file's
        // row shows this number and has to be repainted.
        if (file.matches != item.matches) {
            file.matches = item.matches;
            Q_EMIT dataChanged(parent, parent);
        }
    }
}

FolderSearchResults::Place FolderSearchResults::placeOf(const QModelIndex& index) const {
    Place place;
    if (!index.isValid()) {
        return place;
    }
    if (index.internalId() == kFileRowId) {
        place.fileName = files_[static_cast<std::size_t>(index.row())].name;
        return place;
    }
    const File& file = files_[static_cast<std::size_t>(index.internalId() - 1)];
    place.fileName = file.name;
    // The row past the lines is the error row; it gets the file name but keeps Place's defaults
    // for the line and the match.
    if (index.row() < static_cast<int>(file.lines.size())) {
        const Line& line = file.lines[static_cast<std::size_t>(index.row())];
        place.line = line.number;
        place.matchStart = line.firstMatch;
    }
    return place;
}

int FolderSearchResults::rowsUnder(const File& file) const {
    return static_cast<int>(file.lines.size()) + (file.error.isEmpty() ? 0 : 1);
}

QModelIndex FolderSearchResults::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row < static_cast<int>(files_.size()) ? createIndex(row, 0, kFileRowId)
                                                     : QModelIndex();
    }
    if (parent.internalId() != kFileRowId) {
        return {};
    }
    const File& file = files_[static_cast<std::size_t>(parent.row())];
    // The id is the file's row plus one, so that the first file's children do not get 0, the mark
    // of a file row. Rows under file 2 carry id 3, and parent() subtracts one to get back to 2.
    return row < rowsUnder(file) ? createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1)
                                 : QModelIndex();
}

QModelIndex FolderSearchResults::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kFileRowId) {
        return {};
    }
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kFileRowId);
}

int FolderSearchResults::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(files_.size());
    }
    // Lines and error rows have no children, which ends the tree at two levels.
    if (parent.internalId() != kFileRowId) {
        return 0;
    }
    return rowsUnder(files_[static_cast<std::size_t>(parent.row())]);
}

int FolderSearchResults::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant FolderSearchResults::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (index.internalId() == kFileRowId) {
        const File& file = files_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            return file.matches > 0
                       ? QStringLiteral("%1 (%2)").arg(file.shownName).arg(file.matches)
                       : file.shownName;
        }
        return {};
    }
    const File& file = files_[static_cast<std::size_t>(index.internalId() - 1)];
    const auto row = static_cast<std::size_t>(index.row());
    // index() admits one row beyond the lines only when there is an error, so such a row is the
    // error row.
    if (row >= file.lines.size()) {
        switch (role) {
            case Qt::DisplayRole:
            case Qt::ToolTipRole:
                return file.error;
            case ErrorRole:
                return true;
            case Qt::ForegroundRole:
                return QColor(170, 0, 0);
            default:
                return {};
        }
    }
    const Line& line = file.lines[row];
    switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("%1: %2").arg(line.number).arg(line.text);
        case Qt::ToolTipRole:
            return line.text;
        case LineNumberRole:
            return line.number;
        case LineTextRole:
            return line.text;
        // A flat list of start and length pairs: matches at 4 and 20 of a 3-character text give 4,
        // 3, 20, 3.
        case MarksRole: {
            QVariantList marks;
            for (const qsizetype m : line.marks) {
                marks << QVariant::fromValue(m) << QVariant::fromValue(matchLength_);
            }
            return marks;
        }
        default:
            return {};
    }
}

}  // namespace brevolta
