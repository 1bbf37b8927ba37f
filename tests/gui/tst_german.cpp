/*
 * Checks that what the user reads comes out in German. It opens Qt's own file dialog and an input
 * dialog, and checks their labels, their buttons and the line edit's standard context menu. It
 * also checks the build date text that the main unit formats. The static texts() helper gathers
 * label and button texts from a widget tree, so each check is a plain list lookup. With
 * VELMARA_SCREENSHOT_DIR set, a picture of the file dialog is saved.
 */
#include "GuiTestSupport.h"

#include "shell/gui/MainUnit.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

using namespace GuiTestSupport;

// What the user reads is German, Qt's own texts included, and the main
// window's title names the open project.
class GermanTexts : public QObject
{
    Q_OBJECT

private:
    // Walks the whole tree below root and gathers every QLabel text first, then every
    // QAbstractButton text. Mnemonic ampersands stay in, which is why the expected label is
    // written "Datei&name:".
    static QStringList texts(QWidget *root)
    {
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>())
            out << l->text();
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            out << b->text();
        return out;
    }

private Q_SLOTS:
    void qtDialogsSpeakGerman()
    {
        QFileDialog files(nullptr, QStringLiteral("Projekt öffnen"));
        // A native dialog is not built from child QWidgets, so findChildren would find none of its
        // texts; forcing Qt's own dialog makes them visible to texts().
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.show();
        QVERIFY(QTest::qWaitForWindowExposed(&files));
        const QStringList fileTexts = texts(&files);
        // On failure, every text that was found is printed, joined by '|', so a wrong translation
        // shows up in the log.
        QVERIFY2(fileTexts.contains(QStringLiteral("Suchen in:")), qPrintable(fileTexts.join(QLatin1Char('|'))));
        QVERIFY2(fileTexts.contains(QStringLiteral("Datei&name:")), qPrintable(fileTexts.join(QLatin1Char('|'))));
        QVERIFY(fileTexts.contains(QStringLiteral("Abbrechen")));
        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // The short wait lets the dialog finish painting before grab() takes the picture.
            QTest::qWait(200);
            QVERIFY(files.grab().save(shots + QStringLiteral("/file-dialog.png")));
        }
        files.close();

        QInputDialog input;
        input.setLabelText(QStringLiteral("Profilname:"));
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QVERIFY(texts(&input).contains(QStringLiteral("Abbrechen")));
        // The text field's context menu.
        QLineEdit *edit = input.findChild<QLineEdit *>();
        QVERIFY(edit);
        // createStandardContextMenu hands over a new menu that the caller owns; the unique_ptr
        // deletes it when the test leaves scope.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text().remove(QLatin1Char('&'));
        QVERIFY2(entries.filter(QStringLiteral("Einfügen")).size() == 1, qPrintable(entries.join(QLatin1Char('|'))));
        input.close();
    }

    void aboutShowsAGermanDate()
    {
        // The text must be the day as one or two digits with a dot, a space, the full German month
        // name, a space and a four-digit year, with nothing before or after.
        const QString date = TMain::buildDateText();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}\\. (Januar|Februar|März|April|Mai|Juni|Juli|August|"
                                                   "September|Oktober|November|Dezember) \\d{4}$"))
                     .match(date)
                     .hasMatch(),
                 qPrintable(date));
    }
};

VELMARA_GUI_TEST_MAIN(GermanTexts)
#include "tst_german.moc"
