#pragma once

#include "core/logview/folder_search.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QString>

#include <vector>

namespace brevolta {

// The results of a folder search as a tree: a row per file that has matches or could not be
// searched, in the order the search hands them on, and under it a row per line found (its
// number and its text, the matches marked) or the file's error.
class FolderSearchResults : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        // Of a line row: the line's number, its text as shown and where its matches lie in it
        // (a list of start and length pairs, in characters of that text).
        LineNumberRole = Qt::UserRole + 1,
        LineTextRole,
        MarksRole,
        // Of an error row: true.
        ErrorRole,
    };

    explicit FolderSearchResults(QObject* parent = nullptr);

    void clear();
    // Adds what the search handed on; names are the search's file names.
    void addNews(const std::vector<FolderSearch::FileNews>& news, const QByteArrayList& names,
                 qsizetype matchLength);

    // What a row stands for.
    struct Place {
        QByteArray fileName;  // empty: no row
        qint64 line = 0;      // 0: the file's own row or its error
        qsizetype matchStart = -1;
    };
    Place placeOf(const QModelIndex& index) const;
    int fileCount() const { return static_cast<int>(files_.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Line {
        qint64 number;
        QString text;
        // Matches as offsets in text, each of matchLength characters.
        std::vector<qsizetype> marks;
        qsizetype firstMatch;  // in the line
    };
    struct File {
        QByteArray name;
        QString shownName;
        qint64 matches = 0;
        QString error;
        std::vector<Line> lines;
    };

    int rowsUnder(const File& file) const;
    // The file's row, added at the end where the news starts a new one.
    int fileRow(int file, const QByteArray& name);

    std::vector<File> files_;
    // The search's index of the file each row shows.
    std::vector<int> fileIndex_;
    qsizetype matchLength_ = 0;
};

}  // namespace brevolta
