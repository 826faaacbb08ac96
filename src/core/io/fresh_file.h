#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace brevolta {

// A file the program makes new under a name for a short use of its own (the welcome document
// passes through one), in a folder others may be able to write into. Whatever has the name
// already, a file, a link, a pipe, is taken away first and never followed, written to or
// emptied: a link planted there cannot make the program write over the file it points to.
// The file is made only where nothing has the name at that moment, read back through its own
// descriptor, and its name removed when done.
class FreshFile {
public:
    // Makes the file. Fails with "Cannot create file "<path>". <reason>": the reason of the
    // system for the name that could not be taken away (a folder has it: "Is a directory"), or
    // for the file that could not be made.
    explicit FreshFile(const QString& path);
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;

    // Fails with "Cannot write to file "<path>". <reason>".
    void write(QByteArrayView bytes);
    // All the file holds, from its start. Fails with "Cannot open file "<path>". <reason>".
    QByteArray readBack();
    // Closes the file and removes its name; a failure is not reported.
    void remove();

private:
    QString path_;
    QFile file_;
};

}  // namespace brevolta
