#pragma once

#include <QString>

#include <functional>

class SingleInstance;
class TMain;

// Project files handed to the program from outside: its own command line or
// a later start's (a double click on a project file while it runs).
namespace ProjectHandOff {

// Opens the project once the main window is free for it: never under an open
// dialog or while the interface is locked (a run), which the project must not
// be pulled away from. The save question for the open project is asked first.
// then runs once the open has finished and the window is free again.
void openWhenIdle(TMain *main, const QString &projectFile, const std::function<void()> &then = {});

// The first instance comes to the front and opens what a later start hands over.
void connectInstance(SingleInstance &instance, TMain *main);

} // namespace ProjectHandOff
