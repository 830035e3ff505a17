/*
 * Helpers for QListWidget and QComboBox. Removing an entry selects a neighbour so that the change
 * is reported. Exact find compares text case-insensitively after a round trip through
 * Windows-1252. Other helpers look entries up by the integer stored under Qt::UserRole. Tab stops
 * are given in dialog units and drawn by a delegate that the list owns. Is_Form_Loaded finds a
 * top-level window by object name, and AddItem stores the item data that the find-by-data helpers
 * read.
 */
#include "shell/listhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStyledItemDelegate>
#include <QTextOption>

namespace mdlPublic {
namespace {

// Selects an entry so that the control reports the change even when the
// index happens to equal the old one.
void SelectList(QListWidget* list, int row) {
    {
        // With signals blocked while the row is cleared to -1, setting the real row is always a
        // change, so exactly one currentRowChanged is emitted even when row equals the old one.
        const QSignalBlocker block(list);
        list->setCurrentRow(-1);
    }
    list->setCurrentRow(row);
}
void SelectCombo(QComboBox* combo, int index) {
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(-1);
    }
    combo->setCurrentIndex(index);
}

// Traced: count 3, index 2 removes the last entry and selects 1; index 1 removes it and selects 0;
// index 0 selects the new first. A single entry leaves nothing selected. Index -1 or an empty
// control does nothing.
template <typename Remove, typename Select>
void RemoveWithReselect(int index, int count, Remove remove, Select select) {
    const int remaining = count - 1;
    if (index == -1 || count <= 0) return;
    if (index == 0) {
        remove(0);
        if (remaining > 0) select(0);
    } else if (index == count - 1) {
        remove(index);
        if (remaining > 0) select(remaining - 1);
    } else {
        remove(index);
        select(index - 1);
    }
}

// The text as the system's single-byte code page holds it.
QString Ansi(const QString& s) {
    // Encodes and decodes back, so characters the code page lacks come back as the encoder's
    // replacement. Without the codec, the text is returned unchanged.
    QStringEncoder enc("Windows-1252");
    QStringDecoder dec("Windows-1252");
    if (!enc.isValid() || !dec.isValid()) return s;
    const QByteArray b = enc.encode(s);
    return dec.decode(b);
}

class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(QObject* parent, std::vector<int> stopsDlu) : QStyledItemDelegate(parent), stops_(std::move(stopsDlu)) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Text is cleared so the style draws only background, selection and focus; the text is
        // then drawn by hand with the tab stops.
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // A dialog unit is a quarter of the average character width.
        const QFontMetrics fm(opt.font);
        // Example: average width 8 gives 2 pixels per unit, so a stop at 32 lands at 64 pixels.
        const double dlu = fm.averageCharWidth() / 4.0;
        QTextOption to;
        QList<QTextOption::Tab> tabs;
        for (int s : stops_) tabs << QTextOption::Tab(s * dlu, QTextOption::LeftTab);
        to.setTabs(tabs);
        to.setWrapMode(QTextOption::NoWrap);
        painter->save();
        // Selected rows use the highlighted text colour so the text stays readable on the
        // selection.
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(opt.rect.adjusted(2, 0, 0, 0), text, to);
        painter->restore();
    }

private:
    std::vector<int> stops_;
};

}  // namespace

void List_Remove_Item(int16_t index, QListWidget* list) {
    RemoveWithReselect(index, list->count(), [list](int i) { delete list->takeItem(i); },
                       [list](int i) { SelectList(list, i); });
}

void Combo_Remove_Item(int16_t index, QComboBox* combo) {
    RemoveWithReselect(index, combo->count(), [combo](int i) { combo->removeItem(i); },
                       [combo](int i) { SelectCombo(combo, i); });
}

int16_t List_Find_Exact(QListWidget* list, const QString& text) {
    const QString want = Ansi(text);
    for (int i = 0; i < list->count(); ++i)
        if (Ansi(list->item(i)->text()).compare(want, Qt::CaseInsensitive) == 0) return static_cast<int16_t>(i);
    return -1;
}

int16_t Combo_Find_Exact(QComboBox* combo, const QString& text) {
    const QString want = Ansi(text);
    for (int i = 0; i < combo->count(); ++i)
        if (Ansi(combo->itemText(i)).compare(want, Qt::CaseInsensitive) == 0) return static_cast<int16_t>(i);
    return -1;
}

int32_t ItemData(QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toInt() : 0; }

int16_t List_Find_ItemData(QListWidget* list, int16_t value) {
    for (int i = 0; i < list->count(); ++i) {
        const QVariant d = list->item(i)->data(Qt::UserRole);
        // Entries without data are skipped; the value is widened and compared as a 64-bit integer.
        if (d.isValid() && d.toLongLong() == static_cast<int32_t>(value)) return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t Combo_Find_ItemData(QComboBox* combo, int16_t value) {
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant d = combo->itemData(i, Qt::UserRole);
        if (d.isValid() && d.toLongLong() == static_cast<int32_t>(value)) return static_cast<int16_t>(i);
    }
    return -1;
}

void List_Set_TabStops(QListWidget* list, int16_t count, const std::vector<int16_t>& positions) {
    std::vector<int> stops;
    // positions[0] is skipped: stops come from indices 1 to count, cut off at the vector's end.
    // E.g. count 2 with {0,40,80,120} gives 40 and 80.
    for (int i = 1; i <= count && i < static_cast<int>(positions.size()); ++i) stops.push_back(positions[i]);
    // Only a TabStopDelegate that the list owns is deleted, and deleteLater waits until the view
    // has switched away from it. Other delegates are left alone.
    if (auto* old = list->itemDelegate(); old && old->parent() == list && dynamic_cast<TabStopDelegate*>(old)) old->deleteLater();
    list->setItemDelegate(new TabStopDelegate(list, stops));
    list->viewport()->update();
}

bool Is_Form_Loaded(const QString& name) {
    // Only top-level windows are searched; a hidden one still counts as loaded.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name) return true;
    return false;
}

void AddItem(QListWidget* list, const QString& text, int32_t itemData) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, itemData);
    list->addItem(item);
}

void AddItem(QComboBox* combo, const QString& text, int32_t itemData) { combo->addItem(text, itemData); }

}  // namespace mdlPublic
