#pragma once
// The help window: shows the help file (an HTML document) from the
// program's folder.
#include <QWidget>

class QTextBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows the help file in the one help window; false (and nothing shown)
    // when the file cannot be read. A new help window opens beside the
    // window `beside` (when given and showing) and never over `keepClear`,
    // a part of it the player still needs (the main menu's buttons).
    static bool Open(const QString& path, const QWidget* beside = nullptr, const QWidget* keepClear = nullptr);

    // Where a help window of the frame size `wanted` goes, in frame
    // coordinates of the screen's free area `screen`: beside the window
    // `menu` (right, else left) where at least `least` fits there, as wide
    // as the room allows up to `wanted`; else centred over that window,
    // ending above `keepClearTop` when at least `least` fits above it.
    static QRect Placement(const QRect& screen, const QRect& menu, int keepClearTop, const QSize& wanted,
                           const QSize& least);
    static HelpViewer* Current();
    // Frees the viewer as formkit::ReleaseWindow does; the next Open makes a new one.
    static void Release();

    QTextBrowser* Browser() const { return browser_; }

private:
    explicit HelpViewer(QWidget* parent = nullptr);
    QTextBrowser* browser_;
};
