#pragma once
// List and combo-box procedures shared by the windows.
//
// Windows connect a list's "Click" handler to QListWidget::currentRowChanged
// and a combo box's to QComboBox::currentIndexChanged, so that a selection set
// here runs the handler exactly as a user's choice does. Item data is kept
// under Qt::UserRole as a 32-bit number.
#include <QString>
#include <cstdint>
#include <vector>

class QListWidget;
class QComboBox;
class QListWidgetItem;

namespace mdlPublic {

void List_Remove_Item(int16_t index, QListWidget* list);
void Combo_Remove_Item(int16_t index, QComboBox* combo);

// Whole-text match regardless of case; -1 when absent.
int16_t List_Find_Exact(QListWidget* list, const QString& text);
int16_t Combo_Find_Exact(QComboBox* combo, const QString& text);

// First entry whose item data equals the value; -1 when absent.
int16_t List_Find_ItemData(QListWidget* list, int16_t value);
int16_t Combo_Find_ItemData(QComboBox* combo, int16_t value);

// Tab stops in dialog units; positions[1..count] are used (element 0 is
// ignored, as the callers' arrays start at 1).
void List_Set_TabStops(QListWidget* list, int16_t count, const std::vector<int16_t>& positions);

// True while a window of exactly that name exists (shown or hidden).
bool Is_Form_Loaded(const QString& name);

// Item data of an entry, and a helper to add an entry with data.
int32_t ItemData(QListWidgetItem* item);
void AddItem(QListWidget* list, const QString& text, int32_t itemData);
void AddItem(QComboBox* combo, const QString& text, int32_t itemData);

}  // namespace mdlPublic
