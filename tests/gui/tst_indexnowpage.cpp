/*
 * Drives the IndexNow page end to end against two local SiteServer sites and a local
 * IndexNowEndpoint, so no outside service is contacted. The main test runs in a fixed order, and
 * each step relies on the state left by the one before it: check the key file, gather URLs,
 * submit, upload, overwrite, submit again, then a new key and the options. Message-box answers are
 * queued through msgBoxes() before the click that raises the box. A second test cancels a check
 * against a server that delays the key file for 30 s.
 */
#include "GuiTestSupport.h"
#include "core/IndexNowEndpoint.h"
#include "core/SiteServer.h"

#include "projects/ProjectSettings.h"
#include "services/IndexNowLedger.h"
#include "services/IndexNowSubmitter.h"
#include "services/gui/IndexNowPage.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

using namespace GuiTestSupport;

namespace {

// The key is used both as the key file's name (kKey + ".txt") and as its contents, and these are
// what the check and the upload compare.
const QString kKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// Creates any missing parent folders first. A failed open records the failure and returns from put
// alone, so the calling test keeps running.
void put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Reads one column of each top-level item in order; child items are not visited.
QStringList column(const QTreeWidget *list, int col)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(col);
    return out;
}

} // namespace

// The page "IndexNow" against two local sites (one with the key file, one
// without) and a local endpoint that checks the key file as the real ones do.
// With VELMARA_SCREENSHOT_DIR set it saves a picture of the checked hosts.
class TestIndexNowPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkUploadGatherSubmit()
    {
        QTemporaryDir dir;
        const QString rootA = dir.filePath(QStringLiteral("a"));
        const QString rootB = dir.filePath(QStringLiteral("b"));
        // Only site A receives the key file at its root, so the first check finds it on A and
        // reports 404 on B.
        put(rootA + QLatin1Char('/') + kKey + QStringLiteral(".txt"), kKey.toUtf8());
        put(rootA + QStringLiteral("/index.html"), "<p>A</p>");
        put(rootB + QStringLiteral("/index.html"), "<p>B</p>");
        put(rootB + QStringLiteral("/shop.html"), "<p>Shop</p>");
        SiteServer siteA({ QStringLiteral("--root"), rootA });
        SiteServer siteB({ QStringLiteral("--root"), rootB });
        QVERIFY(siteA.port() > 0 && siteB.port() > 0);
        const QString a = siteA.url(QStringLiteral("/"));
        const QString b = QStringLiteral("http://localhost:%1/").arg(siteB.port());
        // The sitemap is written only now, because it must hold B's absolute URL, and that needs
        // the port. Its single entry, shop.html, becomes the third gathered URL.
        put(rootB + QStringLiteral("/sitemap.xml"),
            "<urlset><url><loc>" + b.toUtf8() + "shop.html</loc></url></urlset>");
        IndexNowEndpoint endpoint;
        QVERIFY(endpoint.port() > 0);

        // The web folder is B's: uploading puts the key file there.
        TProjectSettings project;
        // The web folder is B's root, so "Hochladen" writes the key file next to B's pages.
        setFieldText(project.WebFolder, rootB);
        for (const QString &u : { a, b }) {
            TProjectURL pu;
            setFieldText(pu.URL, u);
            project.URLs << pu;
        }
        project.setIndexNowKey(kKey);
        project.setProjectFilePath(dir.filePath(QStringLiteral("p.vlp")));

        TIndexNowPage page;
        TInternetSettings settings;
        settings.Timeout = 10;
        page.setInternetSettings(settings);
        // The page is pointed only at the local endpoint, whose recorded posts are counted below.
        page.setEndpoints({ endpoint.url() });
        page.setProject(&project);
        page.resize(900, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.keyEdit()->text(), kKey);
        // There is one host row for each project URL, A first, then B.
        QCOMPARE(page.hostList()->topLevelItemCount(), 2);

        // Prüfen: A has the file, B not.
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
        // The check runs asynchronously, so the page is busy right after the click and Cancel is
        // enabled; QTRY keeps the event loop running for up to 20 s until it ends.
        QVERIFY(page.busy());
        QVERIFY(page.cancelButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(column(page.hostList(), 1),
            (QStringList { QStringLiteral("gefunden"), QStringLiteral("fehlt (HTTP 404)") }));
        QCOMPARE(page.statusLabel()->text(), QStringLiteral("Schlüsseldatei auf 1 von 2 Hosts gefunden."));

        // Ermitteln: the project's pages and the sitemap's, all new.
        QTest::mouseClick(page.gatherButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        // The order is A's root, B's root, then B's sitemap entry. Each is "neu" because nothing
        // has been submitted for this project yet.
        QCOMPARE(column(page.urlList(), 0), (QStringList { a, b, b + QStringLiteral("shop.html") }));
        QCOMPARE(column(page.urlList(), 1), (QStringList(3, QStringLiteral("neu"))));
        QVERIFY(page.countsLabel()->text().startsWith(
            QStringLiteral("neu: 3, geändert: 0, entfernt: 0, unverändert: 0")));

        const QString shots = qEnvironmentVariable("VELMARA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(page.grab().save(shots + QStringLiteral("/indexnow-page.png")));
        }

        // Jetzt melden with B still missing: the question; "Nein" sends A's page only.
        resetMsgBoxes();
        // Answering "Nein" to the upload question skips the upload, so only A, which has its key
        // file, is submitted: one post, and one answer row.
        msgBoxes().answers = { mrNo };
        QTest::mouseClick(page.submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy() && page.answerList()->topLevelItemCount() > 0, 30000);
        QCOMPARE(msgBoxes().shown.size(), 1);
        QCOMPARE(msgBoxes().shown[0].text, TIndexNowSubmitter::uploadQuestionText());
        QCOMPARE(endpoint.posts().size(), 1);
        QCOMPARE(column(page.answerList(), 3), QStringList { QStringLiteral("200 angenommen") });
        QCOMPARE(column(page.answerList(), 1), QStringList { QStringLiteral("127.0.0.1") });

        // Hochladen: the key file lands in B's folder; the check follows by itself.
        QTest::mouseClick(page.uploadButton(), Qt::LeftButton);
        // The upload starts a new check by itself; the wait ends once B's row turns to "gefunden".
        QTRY_VERIFY_WITH_TIMEOUT(
            !page.busy() && column(page.hostList(), 1).value(1) == QStringLiteral("gefunden"), 20000);
        QFile written(rootB + QLatin1Char('/') + kKey + QStringLiteral(".txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), kKey.toUtf8());
        written.close();

        // Another file of that name: the question, and "Ja" writes over it.
        put(written.fileName(), "fremd");
        resetMsgBoxes();
        msgBoxes().answers = { mrYes };
        QTest::mouseClick(page.uploadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy() && msgBoxes().shown.size() == 1
                && column(page.hostList(), 1).value(1) == QStringLiteral("gefunden"),
            20000);
        QVERIFY(msgBoxes().shown[0].text.endsWith(QStringLiteral("Durch die Schlüsseldatei ersetzen?")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), kKey.toUtf8());

        // Jetzt melden again: only B's two pages are left to send.
        resetMsgBoxes();
        QTest::mouseClick(page.submitButton(), Qt::LeftButton);
        // The post count and the answer rows are awaited separately, because the answer list may
        // fill after the endpoint has recorded the post.
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy() && endpoint.posts().size() == 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(page.answerList()->topLevelItemCount() == 1, 5000);
        QCOMPARE(msgBoxes().shown.size(), 0);
        QCOMPARE(column(page.answerList(), 1), QStringList { QStringLiteral("localhost") });
        // The single answer row names B's host and a count of 2, matching B's two pages, while A's
        // page was already sent.
        QCOMPARE(column(page.answerList(), 2), QStringList { QStringLiteral("2") });
        QCOMPARE(column(page.urlList(), 1),
            (QStringList { QStringLiteral("unverändert"), QStringLiteral("neu"), QStringLiteral("neu") }));

        // Neu erzeugen: asks, makes another key, and marks the project changed.
        QSignalSpy modified(&page, &TIndexNowPage::projectModified);
        resetMsgBoxes();
        msgBoxes().answers = { mrYes };
        QTest::mouseClick(page.newKeyButton(), Qt::LeftButton);
        QCOMPARE(modified.count(), 1);
        QVERIFY(project.indexNowKey() != kKey);
        QVERIFY(TProjectOptions::isValidIndexNowKey(project.indexNowKey()));
        QCOMPARE(page.keyEdit()->text(), project.indexNowKey());
        // A new key makes the earlier check results void, so both hosts go back to "nicht
        // geprüft".
        QCOMPARE(column(page.hostList(), 1), (QStringList(2, QStringLiteral("nicht geprüft"))));

        page.eachEndpointBox()->setChecked(true);
        QVERIFY(project.indexNowEachEndpoint());
        QCOMPARE(modified.count(), 2);

        // The key location: a bad path is refused with a box, a good one is taken.
        resetMsgBoxes();
        // A path without a leading slash is refused: one box is shown, the field is emptied and
        // the project keeps an empty location.
        page.keyLocationEdit()->setText(QStringLiteral("keys/k.txt"));
        // The signal is emitted directly, as the line edit would do on Return or on losing focus.
        QMetaObject::invokeMethod(page.keyLocationEdit(), "editingFinished");
        QCOMPARE(msgBoxes().shown.size(), 1);
        QVERIFY(project.indexNowKeyLocation().isEmpty());
        QVERIFY(page.keyLocationEdit()->text().isEmpty());
        page.keyLocationEdit()->setText(QStringLiteral("/keys/k.txt"));
        QMetaObject::invokeMethod(page.keyLocationEdit(), "editingFinished");
        QCOMPARE(project.indexNowKeyLocation(), QStringLiteral("/keys/k.txt"));
        QCOMPARE(modified.count(), 3);
        // The host list shows the key file URL built from the host URL and the location, e.g. a
        // ends in "/" and "/keys/k.txt" is appended without its slash, giving a + "keys/k.txt".
        QCOMPARE(column(page.hostList(), 2).value(0), a + QStringLiteral("keys/k.txt"));
    }

    void cancelStopsALongCheck()
    {
        QTemporaryDir dir;
        // The --delay option makes the server hold the key file's path for 30 s before it answers.
        SiteServer slow({ QStringLiteral("--root"), dir.path(), QStringLiteral("--delay"),
            QStringLiteral("/%1.txt=30").arg(kKey) });
        TProjectSettings project;
        TProjectURL pu;
        setFieldText(pu.URL, slow.url(QStringLiteral("/")));
        project.URLs << pu;
        project.setIndexNowKey(kKey);
        TIndexNowPage page;
        TInternetSettings settings;
        // The timeout is set longer than the delay, so within the 10 s wait below only the cancel
        // can end the fetch.
        settings.Timeout = 60;
        page.setInternetSettings(settings);
        page.setProject(&project);
        QTest::mouseClick(page.checkButton(), Qt::LeftButton);
        QVERIFY(page.busy());
        // The 300 ms wait lets the request get under way before Cancel is clicked.
        QTest::qWait(300);
        QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
        // The server would answer after 30 s; the cancel ends the fetch long before.
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 10000);
        // A cancelled host is reported as unreachable with the reason, and the check button is
        // usable again.
        QCOMPARE(column(page.hostList(), 1).value(0), QStringLiteral("nicht erreichbar (abgebrochen)"));
        QVERIFY(page.checkButton()->isEnabled());
    }
};

VELMARA_GUI_TEST_MAIN(TestIndexNowPage)

#include "tst_indexnowpage.moc"
