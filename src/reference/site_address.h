#pragma once

#include <QString>

namespace brevolta {

// Root of the makers' web site, without a trailing slash; the site links add their paths.
inline QString siteBaseAddress() {
    return QStringLiteral("https://valmora.example");
}

}  // namespace brevolta
