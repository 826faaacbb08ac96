#pragma once

#include <QString>

#include <stdexcept>

namespace brevolta {

// An error raised inside a handler. Nothing between the handler and the event boundary
// catches it; the boundary shows message() in the critical error box and the event loop
// goes on. Steps done before the throw stay done.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace brevolta
