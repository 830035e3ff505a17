#pragma once
// The game's own pictures, drawn at run time: the logo banner of the main
// menu and the About box, and the window icon.
#include <QIcon>
#include <QPixmap>

namespace artwork {
// The logo banner at the given size.
QPixmap Logo(const QSize& size);
// The window icon (a shield with a tower), at several sizes.
QIcon AppIcon();
}  // namespace artwork
