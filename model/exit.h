#pragma once
// A room's named exits: at most ten, each leading to another room of the
// same map. Exits only refer to their rooms; the map owns them, so rooms that
// point at one another in cycles are still freed when the map lets go.
#include "model/numeric.h"

#include <QString>
#include <array>
#include <memory>

class clsRoom;

class clsExit {
public:
    static constexpr int MaxExits = 10;

    // The room behind the first exit whose name matches exactly (case
    // counts); no room when there is none or the room is gone.
    std::shared_ptr<clsRoom> Get_Room(const QString& ExitName) const;
    // Appends an exit; false, changing nothing, once ten are held.
    bool Add(const QString& ExitName, const std::shared_ptr<clsRoom>& Room);
    // The name at 1-based position Index; empty outside 1 .. Count.
    QString ExitName(Int16 Index) const;
    Int16 Count() const { return count_; }

private:
    Int16 count_ = 0;
    std::array<QString, MaxExits> names_;
    std::array<std::weak_ptr<clsRoom>, MaxExits> rooms_;
};
