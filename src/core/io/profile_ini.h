#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace brevolta {

// A private-profile INI file, read and written the way the classic profile functions do:
// "[Section]" lines, then "Key=Value" lines; sections and keys match without regard to case
// (ASCII); blanks around keys and values, and between a section's brackets and its name, are
// ignored; the first of duplicate keys wins. The file is read anew on every call, so each read
// sees what is on disk.
//
// Writing a value replaces that key's line in place and keeps every other line, section and
// comment of the file byte for byte; a missing key is appended at the end of its section, a
// missing section at the end of the file. Texts are 8-bit (code page 1251) and unchanged.
class ProfileIni {
public:
    explicit ProfileIni(QString path = {}) : path_(std::move(path)) {}

    void setPath(QString path) { path_ = std::move(path); }
    const QString& path() const { return path_; }

    // Up to 2047 characters of the value; def when the key is missing.
    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView def) const;
    // Decimal, or hexadecimal after "0x"/"0X"; def when missing or not an integer.
    std::int32_t readInteger(QByteArrayView section, QByteArrayView key, std::int32_t def) const;
    // True when the integer value is not 0.
    bool readBool(QByteArrayView section, QByteArrayView key, bool def) const;
    // Whether the section has the key, whatever its value.
    bool hasKey(QByteArrayView section, QByteArrayView key) const;

    // Each write goes to the disk at once, replacing the file whole only when the new
    // content is complete. Fails with AppError "Unable to write to <path>".
    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value);
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);

private:
    QString path_;
};

// Several writes to one INI file put on the disk in one rewrite. The file is read once, each
// write changes that text as a write of its own would change the file, and commit() replaces
// the file with the result: the bytes the same writes one by one would leave, at the cost of
// one read and one replacement, and a failure anywhere leaves the file as it was, with none
// of the writes in it.
class ProfileIniWrites {
public:
    // Reads the file as it is now; a file that cannot be read fails as a write does.
    explicit ProfileIniWrites(const ProfileIni& ini);

    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value);
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);

    // Replaces the file with the text written. Fails with AppError "Unable to write to
    // <path>", and the file keeps what it had.
    void commit();

    struct Write {
        QByteArray section;
        QByteArray key;
        QByteArray value;
    };

private:
    QString path_;
    QByteArray text_;
    std::vector<Write> writes_;
};

}  // namespace brevolta
