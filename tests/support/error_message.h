#pragma once

#include "core/base/app_error.h"

#include <QString>

#include <functional>

namespace brevolta::test_support {

// The message of the AppError the action throws, or "(no error)".
inline QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace brevolta::test_support
