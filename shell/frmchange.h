#pragma once
// The description editor: edits and saves the current character's
// description.
#include <QWidget>

class QPlainTextEdit;
class GraphicalButton;

class frmChange : public QWidget {
    Q_OBJECT
public:
    // Opens a fresh editor (not modally) and returns it.
    static frmChange* Open();

    void cmdSave_Click();
    void cmdClose_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    explicit frmChange(QWidget* parent = nullptr);

    QPlainTextEdit* txtDesc = nullptr;
    GraphicalButton* cmdSave = nullptr;
    GraphicalButton* cmdClose = nullptr;
};
