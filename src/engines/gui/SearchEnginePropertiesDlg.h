/*
 * Declares the engine properties dialog, which exposes its name edit and its named value labels to
 * callers.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
struct TEngineEntry;

// "Eigenschaften" of one engine.
class TSearchEnginePropertiesDlg : public QDialog
{
    Q_OBJECT

public:
    TSearchEnginePropertiesDlg(
        const TEngineEntry &engine, const QString &databaseDate, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QLabel *field(const char *name) const;

private:
    QLineEdit *m_name;
};
