#pragma once
// What the inventory rules need of the adventure window: its message log,
// its named lists and buttons as plain state, and the few room operations
// the window owns. The adventure core implements it; tests fake it.
#include "model/numeric.h"

#include <QString>
#include <memory>

class clsItem;
class clsRoom;

class IInventoryView {
public:
    virtual ~IInventoryView() = default;

    virtual void Display(const QString& text, Int32 color) = 0;

    // Lists and drop-down lists by objectName; entries carry a 32-bit item
    // data; -1 as an index means no selection. Setting the selection raises
    // nothing: the rules call the handler themselves where one is due.
    virtual void ListClear(const QString& list) = 0;
    virtual void ListAdd(const QString& list, const QString& text, Int32 itemData) = 0;
    virtual int ListCount(const QString& list) const = 0;
    virtual QString ListText(const QString& list, int index) const = 0;
    virtual void SetListText(const QString& list, int index, const QString& text) = 0;
    virtual Int32 ListData(const QString& list, int index) const = 0;
    virtual void ListRemoveAt(const QString& list, int index) = 0;
    virtual int ListIndex(const QString& list) const = 0;
    virtual void SetListIndex(const QString& list, int index) = 0;

    // Caption of a button, text of a text box.
    virtual QString Text(const QString& control) const = 0;
    virtual void SetText(const QString& control, const QString& text) = 0;
    virtual void SetToolTip(const QString& control, const QString& text) = 0;

    // The window's own operations.
    virtual void Show_Character_Stats() = 0;
    virtual void Add_Room_Item(const std::shared_ptr<clsItem>& item) = 0;
    virtual void Fill_Room_Items(const std::shared_ptr<clsRoom>& room) = 0;
    virtual void Fill_Room_Monsters(const std::shared_ptr<clsRoom>& room) = 0;
};
