/*
 * Looks up, appends and names a room's exits, kept in two parallel fixed arrays filled in order up
 * to count_.
 */
#include "model/exit.h"

std::shared_ptr<clsRoom> clsExit::Get_Room(const QString& ExitName) const {
    // Only the first count_ slots are searched, so a later exit with a duplicate name is never
    // reached.
    for (int i = 0; i < count_; ++i)
        if (names_[static_cast<std::size_t>(i)].compare(ExitName, Qt::CaseSensitive) == 0)
            return rooms_[static_cast<std::size_t>(i)].lock();
    return nullptr;
}

bool clsExit::Add(const QString& ExitName, const std::shared_ptr<clsRoom>& Room) {
    if (count_ >= MaxExits) return false;
    names_[static_cast<std::size_t>(count_)] = ExitName;
    rooms_[static_cast<std::size_t>(count_)] = Room;
    ++count_;
    return true;
}

QString clsExit::ExitName(Int16 Index) const {
    // Index 1 maps to slot 0. With three exits, Index 3 reads slot 2 and Index 4 gives an empty
    // name.
    if (Index < 1 || Index > count_) return QString();
    return names_[static_cast<std::size_t>(Index - 1)];
}
