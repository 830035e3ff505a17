#pragma once
// The ending window: the ending picture on the left and the closing story
// scrolling by itself in a narrow column on the right. The rules live in
// EndSequence; this window mirrors them into its controls.
#include "story/endsequence.h"

#include <QDialog>

class QLabel;
class QTextEdit;
class QTimer;

class frmEnd : public QDialog {
    Q_OBJECT
public:
    explicit frmEnd(QWidget* parent = nullptr);

    // Appends a line to both story columns (colour &H00BBGGRR).
    void Display(const QString& text, Int32 color);

public slots:
    void Timer1_Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void Form_Load();
    void Mirror_All();
    void Mirror_Text(QTextEdit* box, const story::EndBox& model);
    void Mirror_Caret(QTextEdit* box, const story::EndBox& model);

    story::EndSequence seq_;
    bool loaded_ = false;
    QLabel* Image1;
    QTextEdit* txtEnd;
    QTextEdit* txtEnd2;
    QTimer* Timer1;
};

// Makes the story's ending open this window modally over the adventure
// window (story::SetEndingOpener). The program calls it once.
void InstallEndingWindow();

// The ending picture: the floating island above the lake of fire, a blade
// standing in the rock.
QPixmap Ending_Picture(int width, int height);
