#pragma once

// Qt's own texts (file dialogs, standard buttons, the text fields' context
// menu) in German, like the rest of the program, and German dates where the
// system names no locale. Call once the application object exists, before
// the first window.
namespace QtTranslations {
void installGerman();
}
