/*
 * Creates the source editor's text control by loading the editor plug-in and asking its factory
 * for a new control.
 */
#include "metatags/gui/CodeEditor.h"

#include "common/PrivatePlugin.h"

namespace CodeEditor {

TCodeEditor *create(QWidget *parent, QString *error)
{
    auto *factory = PrivatePlugin::load<TCodeEditorFactory>(QStringLiteral("libvelmara_editor.so"), error);
    return factory ? factory->create(parent) : nullptr;
}

} // namespace CodeEditor
