// The filter group: category filters, the custom text filter and Filter_clear.
#include "app/main_window.h"

#include "app/window_style.h"
#include "core/base/cp1251.h"
#include "core/io/file_io.h"
#include "logview/message_view.h"
#include "widgets/group_bar.h"
#include "widgets/status_pane.h"

#include <QFrame>
#include <QLineEdit>
#include <QTreeWidget>

namespace brevolta {

namespace {

// One category item of the filter group: its slot and the value the slot holds while on.
struct CategoryFilter {
    // A pointer to member lets categoryExecute switch whichever slot a row names with one piece of
    // code.
    QByteArray FilterSlots::*slot;
    const char* value;
    const char* name;
};

// The custom item follows the eight categories, whose items are 0 to 7, so this is also the last
// index clearFilterState resets.
constexpr int kCustomItem = 8;
constexpr int kCategoryItems = 8;

// A row's position is both its item's index in RzGroup1 and the number its handler passes to
// categoryExecute, so the three must be reordered together.
const CategoryFilter* categoryFilters() {
    static const CategoryFilter filters[kCategoryItems] = {
        {&FilterSlots::clan, "<clan>", "Clan"},    {&FilterSlots::privat, "<privat>", "Privat"},
        {&FilterSlots::group, "<group>", "Group"}, {&FilterSlots::say, "<say>", "Say"},
        {&FilterSlots::war, "<war>", "War"},       {&FilterSlots::magic, ":", "Magic"},
        {&FilterSlots::info, "<info>", "Info"},    {&FilterSlots::system, "<system>", "System"},
    };
    return filters;
}

}  // namespace

// The disk is asked at each call, since the file may have gone after it was chosen in the tree.
bool MainWindow::selectedFileUsable() const {
    return isRegularFile(state_.selectedFilePath) && TV_logs->topLevelItemCount() > 0;
}

// The leading "!" is more than decoration: categoryExecute reads it back from the caption to learn
// whether the custom filter is on.
void MainWindow::showSwitchItem(GroupBarItem* item, const QString& name, bool on) {
    item->setCaption((on ? QStringLiteral("! ") : QStringLiteral("  ")) + name);
    item->setTextColor(on ? style::kRed : style::kNavy);
    item->setChecked(on);
}

void MainWindow::setFilterItem(int index, bool on) {
    const QString name = index == kCustomItem ? QStringLiteral("Custom")
                                              : QLatin1String(categoryFilters()[index].name);
    showSwitchItem(RzGroup1->item(index), name, on);
}

// Toggles one category. Categories add up, but the custom filter excludes them. With custom on and
// a count of 1, choosing Clan takes the count to 0, then to 1 with its slot at "<clan>"; choosing
// Clan again empties the slot and returns it to 0.
void MainWindow::categoryExecute(int index) {
    if (!selectedFileUsable()) {
        return;
    }
    setBusy(true);
    // Must come before setFilterItem rewrites the caption, or the custom filter would stay
    // counted.
    if (RzGroup1->item(kCustomItem)->caption().startsWith(QLatin1Char('!'))) {
        --state_.activeFilterCount;
    }
    state_.filters.custom.clear();
    setFilterItem(kCustomItem, false);

    const CategoryFilter& filter = categoryFilters()[index];
    QByteArray& slot = state_.filters.*filter.slot;
    if (slot != filter.value) {
        slot = filter.value;
        setFilterItem(index, true);
        ++state_.activeFilterCount;
    } else {
        slot.clear();
        setFilterItem(index, false);
        --state_.activeFilterCount;
    }
    ApplyFilters();
    setBusy(false);
}

void MainWindow::ClanExecute() {
    categoryExecute(0);
}
void MainWindow::PrivatExecute() {
    categoryExecute(1);
}
void MainWindow::GroupExecute() {
    categoryExecute(2);
}
void MainWindow::SayExecute() {
    categoryExecute(3);
}
void MainWindow::WarExecute() {
    categoryExecute(4);
}
void MainWindow::MagicExecute() {
    categoryExecute(5);
}
void MainWindow::InfoExecute() {
    categoryExecute(6);
}
void MainWindow::SystemExecute() {
    categoryExecute(7);
}

void MainWindow::CustomExecute() {
    if (!selectedFileUsable()) {
        return;
    }
    Pan_filter_custom->show();
    Pan_filter_custom->raise();
    Edit_filter_custom->setFocus();
}

void MainWindow::Edit_filter_customKeyDown(int key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Btn_filter_custom_okClick();
    }
}

// The typed filter replaces the categories; the panel closes even when no file can be filtered.
void MainWindow::Btn_filter_custom_okClick() {
    Pan_filter_custom->hide();
    if (!selectedFileUsable()) {
        return;
    }
    setBusy(true);
    for (int i = 0; i < kCategoryItems; ++i) {
        setFilterItem(i, false);
    }
    for (int i = 0; i < kCategoryItems; ++i) {
        (state_.filters.*categoryFilters()[i].slot).clear();
    }
    // Typed text becomes log bytes once, here; matching then compares bytes only.
    state_.filters.custom = toCp1251(Edit_filter_custom->text());
    setFilterItem(kCustomItem, true);
    // Set, not incremented: with three categories on before, the count still becomes 1.
    state_.activeFilterCount = 1;
    ApplyFilters();
    setBusy(false);
}

void MainWindow::Filter_clearExecute() {
    if (!RzRichEdit1->hasLines()) {
        return;
    }
    TV_logs->setFocus();
    // Load_logExecute reads the whole file without consulting the slots, so they can be cleared
    // afterwards; an exception here leaves them as they were.
    Load_logExecute();
    clearFilterState();
}

// showFolderSearchHit calls this before its reload, so RefreshView finds no slot set and takes the
// whole-file path.
void MainWindow::clearFilterState() {
    state_.filters = FilterSlots{};
    state_.activeFilterCount = 0;
    for (int i = 0; i <= kCustomItem; ++i) {
        setFilterItem(i, false);
    }
}

}  // namespace brevolta
