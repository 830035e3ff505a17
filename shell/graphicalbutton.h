#pragma once
// A push button drawn flat in a face colour of its own, as the game's menus
// draw theirs. Windows that give their buttons a pressed look change the face
// colour on mouse press and release.
#include <QColor>
#include <QPushButton>

class GraphicalButton : public QPushButton {
    Q_OBJECT
public:
    explicit GraphicalButton(const QString& caption, QWidget* parent = nullptr);

    QColor FaceColor() const { return face_; }
    void SetFaceColor(const QColor& c);

    // When set, pressing any mouse button on it shows the pressed colour and
    // releasing it restores the resting colour (the current face colour).
    void SetPressedLook(const QColor& pressed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor face_;
    QColor rest_;
    QColor pressed_;
    bool pressedLook_ = false;
};
