// Tooltips with the whole text, where the file tree or the status bar cuts a text.
#include "ui/main_window_fixture.h"

#include "widgets/status_pane.h"

#include <QToolTip>

namespace brevolta::testing {
namespace {

using test_support::moveMouseTo;

class CutTextToolTipsTest : public MainWindowTest {
protected:
    // The tooltip that resting the mouse there shows: empty for none.
    QString toolTipAt(QWidget* widget, QPoint pos) {
        QToolTip::hideText();
        // A tooltip that is hidden goes after a moment.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        moveMouseTo(widget, pos);
        // Qt shows a tooltip after the mouse has rested; none shows for an uncut text.
        const bool shownAtAll = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1500);
        const QString shown = shownAtAll ? QToolTip::text() : QString();
        // Away again, so that the next rest starts afresh.
        moveMouseTo(window.get(), QPoint(window->width() / 2, window->height() / 2));
        QToolTip::hideText();
        return shown;
    }
};

TEST_F(CutTextToolTipsTest, TreeRowsCutByTheColumnShowTheWholeName) {
    const QString longName = QStringLiteral(
        "2024-05-17 the longest evening of the guild war, "
        "every channel.log");
    writeBytes(logPath(longName), "<say> hi\r\n");
    writeBytes(logPath(QStringLiteral("a.log")), "<say> hi\r\n");
    startWithLogDir();
    for (const QString& name : {longName, QStringLiteral("a.log")}) {
        SCOPED_TRACE(name.toStdString());
        QTreeWidgetItem* item = node(name);
        ASSERT_NE(item, nullptr);
        const QRect row = tree()->visualItemRect(item);
        const bool cut = name == longName;
        EXPECT_EQ(toolTipAt(tree()->viewport(), row.center()), cut ? name : QString());
    }
}

TEST_F(CutTextToolTipsTest, StatusPanesCutAtTheBarsEndShowTheirWholeText) {
    startWithLogDir();
    // A pane pushed past the bar's right end by a long folder name before it.
    const QString folder = QStringLiteral("/home/player/") + QString(150, u'x') + u'/';
    statusPane("RzStatusPane3")->setText(folder);
    QCoreApplication::processEvents();
    struct Case {
        const char* pane;
        bool cut;
    };
    for (const Case& c : {Case{"RzStatusPane3", true}, Case{"RzStatusPane2", true}}) {
        SCOPED_TRACE(c.pane);
        StatusPane* pane = statusPane(c.pane);
        EXPECT_EQ(pane->isCut(), c.cut);
    }
    StatusPane* folderPane = statusPane("RzStatusPane3");
    EXPECT_EQ(toolTipAt(folderPane, QPoint(20, folderPane->height() / 2)), folder);

    // A short folder: every pane whole, no tooltips.
    statusPane("RzStatusPane3")->setText(QStringLiteral("/logs/"));
    QCoreApplication::processEvents();
    for (const char* name : {"RzStatusPane3", "RzStatusPane2", "RzStatusPane1"}) {
        SCOPED_TRACE(name);
        StatusPane* pane = statusPane(name);
        EXPECT_FALSE(pane->isCut());
        EXPECT_EQ(toolTipAt(pane, QPoint(8, pane->height() / 2)), QString());
    }
}

}  // namespace
}  // namespace brevolta::testing
