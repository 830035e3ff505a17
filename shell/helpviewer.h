#pragma once
// The help window: shows the help file (an HTML document) from the
// program's folder.
#include <QWidget>

class QTextBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows the help file in the one help window; false (and nothing shown)
    // when the file cannot be read.
    static bool Open(const QString& path);
    static HelpViewer* Current();

    QTextBrowser* Browser() const { return browser_; }

private:
    explicit HelpViewer(QWidget* parent = nullptr);
    QTextBrowser* browser_;
};
