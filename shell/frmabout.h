#pragma once
// The About box: title, version and a short text; opens the help file.
#include <QDialog>

class QLabel;
class GraphicalButton;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Shows the one About box (not modally), making it when none is open.
    static frmAbout* Open();
    static frmAbout* Current();
    // Frees the window as formkit::ReleaseWindow does; the next Open makes a new one.
    static void Release();

    void StartSysInfo();
    void cmdHelp_Click();
    void cmdSysInfo_Click();
    void cmdOK_Click();

private:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QPushButton* cmdOK = nullptr;
};
