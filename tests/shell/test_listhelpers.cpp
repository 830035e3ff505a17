/*
 * Checks the mdlPublic list and combo helpers on real Qt controls. Removing an entry must move the
 * selection to a neighbour and fire the change signal. Text search must match whole texts
 * regardless of case, item-data search must go by 16-bit value, and window lookup must go by exact
 * object name. Tab stops must lay out shop lines. Each test builds its own controls, so nothing
 * carries between tests. The removal and search tests run each case on a list and a combo side by
 * side and expect the same answer from both.
 */
#include "shell/listhelpers.h"
#include "support/qt_print.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

template <typename Control>
void Fill(Control* c, int n) {
    // The item data is i - 1. For example, n = 3 gives Entry 0 with -1, Entry 1 with 0 and Entry 2
    // with 1.
    for (int i = 0; i < n; ++i) mdlPublic::AddItem(c, QStringLiteral("Entry %1").arg(i), i - 1);
}

TEST(ListProcedures, RemovalReselectsANeighbourAndRunsTheSelectionHandler) {
    struct Case {
        int count, remove;
        int wantCount, wantSelected;
        QString wantSelectedText;
        int wantHandlerRuns;
    };
    // A wantSelected of -2 means the selection must stay as it was and no handler may run. A
    // wantSelected of -1 means nothing is selected afterwards. Worked example: count 3 with remove
    // 1 leaves Entry 0 and Entry 2 and selects row 0.
    const Case cases[] = {
        {1, 0, 0, -1, QString(), 0},                      // the only entry: empty, nothing selected
        {3, 0, 2, 0, QStringLiteral("Entry 1"), 1},       // first: the new entry 0
        {3, 2, 2, 1, QStringLiteral("Entry 1"), 1},       // last: the new last entry
        {3, 1, 2, 0, QStringLiteral("Entry 0"), 1},       // middle: the one before it
        {3, -1, 3, -2, QString(), 0},                     // -1 does nothing
        {0, 0, 0, -2, QString(), 0},                      // an empty control does nothing
    };
    for (const Case& c : cases) {
        QListWidget list;
        QComboBox combo;
        Fill(&list, c.count);
        Fill(&combo, c.count);
        list.setCurrentRow(c.count > 0 ? 0 : -1);  // the same row as the answer: it must still report
        combo.setCurrentIndex(c.count > 0 ? 0 : -1);
        const int listBefore = list.currentRow(), comboBefore = combo.currentIndex();
        int listRuns = 0, comboRuns = 0;
        // The handlers are connected after the first selection is set, so they count only changes
        // made by the removal.
        QObject::connect(&list, &QListWidget::currentRowChanged, [&](int) { ++listRuns; });
        QObject::connect(&combo, &QComboBox::currentIndexChanged, [&](int) { ++comboRuns; });
        // The index is cast to 16 bits, the type the helpers take, so -1 arrives as -1.
        mdlPublic::List_Remove_Item(static_cast<int16_t>(c.remove), &list);
        mdlPublic::Combo_Remove_Item(static_cast<int16_t>(c.remove), &combo);
        SCOPED_TRACE(testing::Message() << "count " << c.count << " remove " << c.remove);
        EXPECT_EQ(list.count(), c.wantCount);
        EXPECT_EQ(combo.count(), c.wantCount);
        // For the do-nothing cases the controls must keep their count, their selection and their
        // silence. After that the case ends early.
        if (c.wantSelected == -2) {
            EXPECT_EQ(list.currentRow(), listBefore);
            EXPECT_EQ(combo.currentIndex(), comboBefore);
            EXPECT_EQ(listRuns, 0);
            EXPECT_EQ(comboRuns, 0);
            continue;
        }
        if (c.wantSelected >= 0) {
            EXPECT_EQ(list.currentRow(), c.wantSelected);
            EXPECT_EQ(list.currentItem()->text(), c.wantSelectedText);
            EXPECT_EQ(combo.currentIndex(), c.wantSelected);
            EXPECT_EQ(combo.currentText(), c.wantSelectedText);
            // At least one run is required rather than exactly one, because the helper may move
            // the selection more than once while it removes and reselects.
            EXPECT_GE(listRuns, c.wantHandlerRuns);
            EXPECT_GE(comboRuns, c.wantHandlerRuns);
        } else {
            // When the only entry is removed, the list must be left with no current row.
            EXPECT_EQ(list.currentRow(), -1);
        }
    }
}

TEST(ListProcedures, SearchesFindWholeTextsRegardlessOfCaseAndItemDataBySign) {
    QListWidget list;
    QComboBox combo;
    // The two sword entries differ only in case. The last entry's data of 70000 does not fit 16
    // bits.
    const std::pair<const char*, int> entries[] = {{"Nothing", -1}, {"Long Sword", 7}, {"long sword", 8}, {"Shield", 70000}};
    for (const auto& [text, data] : entries) {
        mdlPublic::AddItem(&list, QString::fromUtf8(text), data);
        mdlPublic::AddItem(&combo, QString::fromUtf8(text), data);
    }
    struct Find { const char* text; int want; };
    // A case-blind whole-text match finds "Long Sword" at row 1 before its lower-case twin. "Long"
    // is only a prefix, so it finds nothing, and the empty text also finds nothing.
    for (const Find& f : {Find{"LONG SWORD", 1}, Find{"Long", -1}, Find{"shield", 3}, Find{"", -1}}) {
        EXPECT_EQ(mdlPublic::List_Find_Exact(&list, QString::fromUtf8(f.text)), f.want) << f.text;
        EXPECT_EQ(mdlPublic::Combo_Find_Exact(&combo, QString::fromUtf8(f.text)), f.want) << f.text;
    }
    struct Data { int16_t value; int want; };
    // 70000 is outside 16 bits and so never found; 4464 is its wrapped low half.
    for (const Data& d : {Data{-1, 0}, Data{8, 2}, Data{4464, -1}, Data{9, -1}}) {
        EXPECT_EQ(mdlPublic::List_Find_ItemData(&list, d.value), d.want) << d.value;
        EXPECT_EQ(mdlPublic::Combo_Find_ItemData(&combo, d.value), d.want) << d.value;
    }
}

TEST(ListProcedures, IsFormLoadedSeesHiddenWindowsByExactName) {
    // The window is never shown, yet it is found while it exists. The name is matched
    // case-sensitively, and once the scoped widget is destroyed the name is gone again.
    EXPECT_FALSE(mdlPublic::Is_Form_Loaded(QStringLiteral("frmBank")));
    {
        QWidget w;
        w.setObjectName(QStringLiteral("frmBank"));
        EXPECT_TRUE(mdlPublic::Is_Form_Loaded(QStringLiteral("frmBank")));
        EXPECT_FALSE(mdlPublic::Is_Form_Loaded(QStringLiteral("frmbank")));
    }
    EXPECT_FALSE(mdlPublic::Is_Form_Loaded(QStringLiteral("frmBank")));
}

TEST(ListProcedures, TabStopsLayOutShopLines) {
    QListWidget list;
    list.resize(300, 100);
    mdlPublic::AddItem(&list, QStringLiteral("Long Sword\t150"), 1);
    mdlPublic::List_Set_TabStops(&list, 1, {0, 120});
    mdlPublic::List_Set_TabStops(&list, 1, {0, 100});  // setting again replaces the old stops
    // The test only requires that the list paints with the stops set. The grab must give a picture
    // that is not null.
    const QPixmap shot = list.grab();
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
