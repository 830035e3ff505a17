#pragma once
// The record of one uploaded character (frmPlayerRecord) and of one user
// (frmUserRecord). Each exists once, opens without blocking, and is refilled
// by every new record; the online window closes both when it closes.
#include "online/characters.h"

#include <QWidget>
#include <map>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class frmPlayerRecord : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one.
    static frmPlayerRecord* Instance();
    static bool Exists();
    void Fill(const PlayerRecordText& record);
    void cmdViewUser_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmPlayerRecord();
    QLabel* L(const QString& name, bool bordered = true);
    std::map<QString, QLabel*> labels_;
    QPlainTextEdit* txtDesc = nullptr;
    QListWidget* lstInv = nullptr;
    QPushButton* cmdViewUser = nullptr;
};

class frmUserRecord : public QWidget {
    Q_OBJECT
public:
    static frmUserRecord* Instance();
    static bool Exists();
    void Fill(const UserRecordText& record);
    void cmdViewPlayer_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmUserRecord();
    std::map<QString, QLabel*> labels_;
    QPlainTextEdit* txtBio = nullptr;
    QListWidget* lstPlayers = nullptr;
    QPushButton* cmdViewPlayer = nullptr;
};
