#pragma once
// The adventure window's icon in the desktop's notification area. When the
// window is minimised and the desktop has a notification area, the window
// hides behind one icon; a left click brings it back and a right click opens
// the window's pop-up menu. Without a notification area minimising is left
// alone, so the window never hides out of reach.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The record kept for the icon while the window is minimised.
struct NotifyIconData {
    uint32_t cbSize = 88;
    uint32_t hWnd = 0;
    uint32_t uID = 1;
    uint32_t uFlags = 7;              // message, icon and tip are valid
    uint32_t uCallbackMessage = 512;  // mouse movement carries the callback
    uint32_t hIcon = 0;
    char szTip[64] = {};              // "Brindlemoor", a NUL, then blanks
};
static_assert(sizeof(NotifyIconData) == 88);

class NotifyTray : public QObject {
    Q_OBJECT
public:
    // The mouse messages of the icon.
    static constexpr int LeftButtonUp = 514;
    static constexpr int LeftDoubleClick = 515;
    static constexpr int RightButtonUp = 517;

    // popup is the window's menu of the icon ("&Restore", "&Exit").
    NotifyTray(QWidget* window, QMenu* popup);
    ~NotifyTray() override;

    // Whether the desktop has a notification area; tests may decide it.
    static bool Available();
    static void SetAvailableForTests(std::optional<bool> available);

    // The shell's callback while the window is minimised.
    void Mouse_Message(int message);
    // Normal state, foreground, shown, and the icon deleted.
    void Restore();
    void Delete_Icon();

    bool IconShown() const { return iconShown_; }
    const NotifyIconData& Record() const { return record_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Minimised();
    void Add_Icon();

    QPointer<QWidget> window_;
    QPointer<QMenu> popup_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    NotifyIconData record_;
    bool iconShown_ = false;
};
