// The real executable on a 1024x768 screen (ctest's e2e.small_screen): saved layouts that
// would not fit it, as a small laptop's player meets them. Elsewhere these tests skip.
#include "e2e/e2e_support.h"

#include <limits>

namespace brevolta::e2e {
namespace {

// The program's resident memory, in MiB; -1 where it cannot be read.
long residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').constFirst().toLong() / 1024;
        }
    }
    return -1;
}

struct SmallScreenCase {
    const char* name;
    QByteArray form;  // the saved [Form] keys; empty: a first start
    const char* scale;
};

class SmallScreenTest : public ::testing::TestWithParam<SmallScreenCase> {};

TEST_P(SmallScreenTest, TheWindowIsMovedThenShrunkOntoTheScreen) {
    const SmallScreenCase& c = GetParam();
    Display display;
    ASSERT_TRUE(display.isOpen()) << "no X display";
    const QSize screen = display.screenSize();
    if (screen != QSize(1024, 768)) {
        GTEST_SKIP() << "runs on a 1024x768 screen (ctest's e2e.small_screen)";
    }
    ProgramFolder folder;
    if (!c.form.isEmpty()) {
        QFile config(folder.path(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[Form]\r\nWinState=wsNormal\r\n" + c.form);
    }
    if (*c.scale) {
        folder.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(c.scale));
    }

    auto program = folder.start();
    const auto window = display.findWindow(program->processId(), 30000);
    ASSERT_TRUE(window) << "the main window did not appear";
    // Framed, and placed again with that frame where it would not fit.
    QRect framed;
    const QRect onScreen(QPoint(0, 0), screen);
    EXPECT_TRUE(waitFor(
        [&] {
            framed = display.framedGeometry(*window);
            return !framed.isEmpty() && onScreen.contains(framed);
        },
        10000))
        << "the framed window " << framed.x() << ',' << framed.y() << ' ' << framed.width() << 'x'
        << framed.height() << " is not on the 1024x768 screen";
    EXPECT_LT(residentMiB(program->processId()), 400);

    display.requestClose(*window);
    ASSERT_TRUE(program->waitForFinished(20000)) << "the close request did not end the program";
    EXPECT_EQ(program->exitCode(), 0);
    // The geometry this run used is what the next one starts with: it fits again.
    const QStringList lines = fileLines(folder.path(QStringLiteral("config.ini")));
    const int factor = *c.scale ? QByteArray(c.scale).toInt() : 1;
    const QRect written(keyValue(lines, QStringLiteral("WinLeft")).toInt() * factor,
                        keyValue(lines, QStringLiteral("WinTop")).toInt() * factor,
                        keyValue(lines, QStringLiteral("WinWidth")).toInt() * factor,
                        keyValue(lines, QStringLiteral("WinHeight")).toInt() * factor);
    EXPECT_TRUE(onScreen.contains(written))
        << written.x() << ',' << written.y() << ' ' << written.width() << 'x' << written.height();
}

const QByteArray kMax = QByteArray::number(std::numeric_limits<std::int32_t>::max());

INSTANTIATE_TEST_SUITE_P(
    Layouts, SmallScreenTest,
    ::testing::Values(
        SmallScreenCase{"first_start", "", ""},
        SmallScreenCase{"saved_on_a_bigger_monitor",
                        "WinLeft=2500\r\nWinTop=300\r\nWinHeight=700\r\nWinWidth=900\r\n", ""},
        SmallScreenCase{"saved_on_wayland",
                        "WinLeft=-3\r\nWinTop=-30\r\nWinHeight=600\r\nWinWidth=800\r\n", ""},
        SmallScreenCase{"every_key_2147483647",
                        "WinLeft=" + kMax + "\r\nWinTop=" + kMax + "\r\nWinHeight=" + kMax +
                            "\r\nWinWidth=" + kMax + "\r\n",
                        ""},
        SmallScreenCase{"twice_the_scale",
                        "WinLeft=10\r\nWinTop=10\r\nWinHeight=1000\r\nWinWidth=1300\r\n", "2"}),
    [](const ::testing::TestParamInfo<SmallScreenCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brevolta::e2e
