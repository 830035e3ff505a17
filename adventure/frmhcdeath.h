#pragma once
// The death screen shown over the main menu after a hardcore character has
// died. It has no behaviour of its own: it stays until the player closes it.
#include <QWidget>

class frmHCDeath : public QWidget {
    Q_OBJECT
public:
    explicit frmHCDeath(QWidget* parent = nullptr);
    // The text under the picture.
    static QString DeathText();
};
