#pragma once
// The application object. An error that reaches an event handler (a click,
// a clock tick, a socket event) is reported in a box and the game goes on.
#include <QApplication>

class BMApplication : public QApplication {
public:
    BMApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Reports an error that escaped a handler ("number - description").
void Report_Handler_Error(const std::exception& e);
