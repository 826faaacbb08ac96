#pragma once

#include <QStringList>

namespace brevolta::test_support {

// config.ini as the first exit after a first start writes it: every key at its default, the
// [Form] keys before the [txt] keys, in the order they are saved.
inline QStringList firstExitConfigLines() {
    return {
        QStringLiteral("[Form]"),
        QStringLiteral("WinLeft=5"),
        QStringLiteral("WinTop=272"),
        QStringLiteral("WinHeight=669"),
        QStringLiteral("WinWidth=891"),
        QStringLiteral("WinState=wsNormal"),
        QStringLiteral("Pan_logs_View=0"),
        QStringLiteral("Pan_edit_logs_View=0"),
        QStringLiteral("Pan_logs_percent=14"),
        QStringLiteral("Pan_edit_logs_percent=49"),
        QStringLiteral("PathDir_log="),
        QStringLiteral("[txt]"),
        QStringLiteral("color_clan=0"),
        QStringLiteral("color_privat=0"),
        QStringLiteral("color_group=0"),
        QStringLiteral("color_say=0"),
        QStringLiteral("color_info=0"),
        QStringLiteral("color_system=0"),
        QStringLiteral("color_war=0"),
        QStringLiteral("color_magic=0"),
        QStringLiteral("font_name=Arial"),
    };
}

}  // namespace brevolta::test_support
