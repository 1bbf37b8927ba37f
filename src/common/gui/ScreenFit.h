#pragma once

class QDialog;
class QRect;
class QWidget;

// Dialogs on small screens and at large scale factors: a dialog that does
// not fit the screen gets its contents in a scroll area with its button row
// (OK, Abbrechen …) kept visible below it, and is never larger than the
// screen.
namespace ScreenFit {

// Watches every dialog of the application as it is shown.
void install();
// Fits one dialog to the screen it is on (or the primary one) now.
void fit(QDialog *dialog);
// Where windows may go on w's screen.
QRect availableGeometry(const QWidget *w);

} // namespace ScreenFit
