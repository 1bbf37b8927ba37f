#pragma once

#include "common/RegistrySettingsUnit.h"
#include "services/MailMessage.h"
#include "services/Pop3Client.h"

#include <QList>
#include <QString>

// What one retrieval tells the person watching it. Called on the thread
// that runs the retrieval; errorBox returns once the box has been answered.
class TMailRetrievalObserver
{
public:
    virtual ~TMailRetrievalObserver() = default;
    virtual void protocol(const QString &line) = 0;
    virtual void errorBox(const QString &text) = 0;
    // curl's conversation with the server, every secret blanked.
    virtual void trace(const QString &) { }
    virtual void progress(int /*done*/, int /*total*/) { }
};

// One message of the retrieval: its line of the header list and what became of it.
struct TMailLine
{
    int number = 0;
    MailMessage::THeader header;
    bool fetched = false;
    bool stored = false;
    bool deleted = false;
    QString textFile; // full paths, empty when not written
    QString rawFile;

    // Number, recipients, sender, subject, date, separated by tabs; "~\t"
    // in front when the message was not stored.
    QString headerListLine() const;
};

struct TMailRetrievalRequest
{
    TPop3Account account;
    bool deleteMails = false;
    QString outputFolder;
    bool traceOn = false; // hand curl's conversation to the observer
};

// Fetches every mail of the mailbox into the output folder: the header
// pass, then every message streamed to disk and stored as
// base[n].txt (its texts as UTF-8) and, when the texts are not the whole
// mail, base[n].eml (the mail as sent); then, when asked, the stored
// messages deleted from the highest number down, and QUIT.
class TEMailRetrieval
{
public:
    // The project's report folder + "Mail/".
    static QString outputFolder(
        const TBusinessServiceReportSettings &reportSettings, const QString &projectName);

    static QList<TMailLine> run(const TMailRetrievalRequest &request, TMailRetrievalObserver &observer);

    // The file name base for a recipients field: after the first "@", without
    // < > \ / * ? : | and control characters, no leading dots or blanks, at
    // most 60 characters.
    static QString baseName(const QString &recipients);

    // Stores the fetched mail at rawTemp (a file in folder): writes its texts
    // under the first free base[n].txt and, when needed, moves the raw mail
    // to base[n].eml. Never overwrites a file. False when it could not store.
    static bool store(const QString &folder, const QString &rawTemp, TMailLine *line);
};
