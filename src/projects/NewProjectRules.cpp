/*
 * Holds the window-free rules of the project dialog. These are field checks with their German
 * warning texts, imports from customer data files, URL text files and HTML heads, and an HTML
 * rendering of the settings for printing. applyProjectEdit writes the dialog's copy of the
 * settings back into the open record. It keeps the record's file-bound parts and reports whether
 * the FTP account or the web folder changed.
 */
#include "projects/NewProjectRules.h"

#include "projects/CountryLanguage.h"
#include "metatags/HtmlEncoding.h"
#include "metatags/MetaTagsClassUnit.h"
#include "projects/ProjectClass.h"
#include "projects/ProjectUrls.h"

namespace NewProjectRules {

QString forbiddenNameChars()
{
    // isProjectNameChar accepts any character not in this set, including spaces and control
    // characters.
    return QStringLiteral("*/:<>?\\|");
}

bool isProjectNameChar(QChar c)
{
    return !forbiddenNameChars().contains(c);
}

bool isValidEmail(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 1)
        return false;
    return address.mid(at + 1).indexOf(QLatin1Char('.')) >= 1;
}

QString emailWarningText()
{
    return QStringLiteral("Die angegebene E-Mail-Adresse ist nicht korrekt, Sie sollten diese korrekt angeben");
}

bool keywordsSeparated(const QString &keywords)
{
    // A single comma anywhere satisfies the check; spacing and empty items are not looked at.
    return keywords.contains(QLatin1Char(','));
}

QString keywordsWarningText()
{
    return QStringLiteral("Sie sollten die Schlüsselworte mit Kommata trennen!");
}

int firstMissing(const QList<TRequiredField> &fields)
{
    // Fields are scanned in list order, so the caller's page order decides which missing field is
    // reported.
    for (int i = 0; i < fields.size(); ++i) {
        if (!fields.at(i).filled)
            return i;
    }
    return -1;
}

QString missingFieldText(const QString &label)
{
    if (label.isEmpty())
        return QStringLiteral("Bitte füllen Sie diese Angabe noch aus!");
    QString caption = label;
    // Only the first colon is removed: the label Name: gives the caption Name.
    const qsizetype colon = caption.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        caption.remove(colon, 1);
    return QStringLiteral("Bitte füllen Sie die Angabe im Feld \"") + caption + QStringLiteral("\" noch aus!");
}

QString localFolderErrorText()
{
    return QStringLiteral("Der lokale Ordner mit den Dateien Ihrer Webseite ist nicht korrekt!");
}

QString indexNowKeyErrorText()
{
    return QStringLiteral("Der IndexNow-Schlüssel ist ungültig. Er besteht aus 8 bis 128 Buchstaben (a-z, A-Z), "
                          "Ziffern und Bindestrichen.");
}

int pop3PortForDisplay(const QString &storedPort)
{
    bool ok = false;
    // The text is trimmed first, so " 995 " gives 995. Empty, non-numeric, 0 or negative text
    // gives 110.
    const int port = storedPort.trimmed().toInt(&ok);
    return ok && port > 0 ? port : 110;
}

QString decodeTextFile(const QByteArray &bytes)
{
    // The encoding is detected from the raw bytes, then used to decode those same bytes.
    return HtmlEncoding::decode(bytes, HtmlEncoding::detect(bytes));
}

QStringList textLines(const QString &text)
{
    // Splitting on LF and then dropping a trailing CR handles both LF and CRLF files: a\r\nb\r\n
    // gives a and b.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Only the single empty item after a final line end is dropped. An empty text gives no lines,
    // and inner blank lines stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QStringList &customerDataKeys()
{
    static const QStringList keys = {
        QStringLiteral("e-mail"),        QStringLiteral("titel"),        QStringLiteral("schluesselworte"),
        QStringLiteral("kurzbeschreibung"), QStringLiteral("langbeschreibung"), QStringLiteral("anrede"),
        QStringLiteral("firma"),         QStringLiteral("vorname"),      QStringLiteral("name"),
        QStringLiteral("strasse"),       QStringLiteral("plz"),          QStringLiteral("ort"),
        QStringLiteral("bundesland"),    QStringLiteral("land"),         QStringLiteral("sprache"),
        QStringLiteral("landesvorwahl"), QStringLiteral("ortsvorwahl"),  QStringLiteral("telefonnummer"),
        QStringLiteral("fax-nummer"),    QStringLiteral("benutzername"), QStringLiteral("passwort"),
    };
    return keys;
}

namespace {

// "url1" to "url10".
bool isUrlKey(const QString &key)
{
    if (!key.startsWith(QLatin1String("url")))
        return false;
    // The suffix must be one or two digits without a leading zero. url01 is rejected here, because
    // toInt would read it as 1.
    const QString digits = key.mid(3);
    if (digits.isEmpty() || digits.size() > 2 || digits.startsWith(QLatin1Char('0')))
        return false;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && n >= 1 && n <= kMaxProjectUrls;
}

} // namespace

TCustomerData parseCustomerData(const QString &text)
{
    TCustomerData data;
    for (const QString &line : textLines(text)) {
        // A line needs a colon with non-blank text directly after it. url1::x is skipped because
        // the text between the two colons is empty.
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() < 2 || parts.at(1).trimmed().isEmpty())
            continue;
        // Keys are lowercased but not trimmed, so E-Mail: matches e-mail while "e-mail :" does
        // not.
        const QString key = parts.first().toLower();
        // A value may hold colons of its own (a web address does).
        const QString value = parts.mid(1).join(QLatin1Char(':')).trimmed();
        if (isUrlKey(key)) {
            // URL keys are not deduplicated or sorted: url3 before url1 keeps file order, and a
            // repeated key adds another address.
            data.urls.append(value);
        } else if (customerDataKeys().contains(key)) {
            // The value must equal a table entry exactly, case included, or the line is dropped.
            if (key == QLatin1String("land") && !CountryLanguage::countries().contains(value))
                continue;
            if (key == QLatin1String("sprache") && !CountryLanguage::languages().contains(value))
                continue;
            // insert replaces an earlier value, so the last line with a key wins. Keys in neither
            // group fall through and are ignored.
            data.values.insert(key, value);
        }
    }
    return data;
}

QStringList parseUrlTextFile(const QString &text)
{
    QStringList urls;
    for (const QString &line : textLines(text)) {
        QString url = line.trimmed();
        // Lines that ProjectUrls::hasWebScheme rejects are skipped, which includes blank lines.
        if (!ProjectUrls::hasWebScheme(url))
            continue;
        if (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        urls.append(url);
    }
    return urls;
}

bool addImportedUrl(QList<TProjectURL> &urls, const QString &url)
{
    // When any check fails, urls is left untouched and the result is false. A duplicate or a full
    // list is reported the same way as an invalid address.
    if (url.isEmpty() || !ProjectUrls::hasWebScheme(url) || ProjectUrls::isBlockedUrl(url)
        || ProjectUrls::containsUrl(urls, url) || !ProjectUrls::canAddUrl(urls))
        return false;
    TProjectURL entry;
    setFieldText(entry.URL, url);
    // The address is marked as naming its page itself, so StartPage keeps its default.
    entry.StartPageInURL = 1;
    urls.append(entry);
    return true;
}

TPageInfo readPageInfo(const QByteArray &file)
{
    // A catalogue of just the three tags the dialog takes.
    TMetaTagsClass catalogue{QString()};
    // DC.Description is registered so that the fallback below has a value to read.
    for (const char *name : {"keywords", "description", "DC.Description"}) {
        TMetaTagEntry entry;
        entry.Name = QString::fromLatin1(name);
        catalogue.Add(entry);
    }
    TPageInfo info;
    // ReadTags reads the head against the three registered names and writes the page title through
    // the pointer.
    const TMetaTagList tags = catalogue.ReadTags(file, &info.title);
    info.keywords = catalogue.ValueOf(QStringLiteral("keywords"), tags);
    info.description = catalogue.ValueOf(QStringLiteral("description"), tags);
    if (info.description.isEmpty())
        info.description = catalogue.ValueOf(QStringLiteral("DC.Description"), tags);
    return info;
}

QString cannotOpenFileText()
{
    return QStringLiteral(
        "Kann Datei nicht öffnen, entweder ist diese nicht vorhanden oder der Zugriff wurde verweigert!");
}

QString replaceUrlsQuestion()
{
    return QStringLiteral("Es wurden bereits URLs hinzugefügt, möchten Sie diese Entfernen?");
}

QString connectFailedText(const QString &url)
{
    return QStringLiteral("Konnte Verbindung zu ") + url + QStringLiteral(" nicht herstellen!");
}

QString proxyFailedText(const QString &url, const QString &proxy)
{
    return QStringLiteral("Konnte ") + url + QStringLiteral(" nicht laden: der Proxy ") + proxy
           + QStringLiteral(" antwortet nicht oder verweigert die Verbindung!");
}

namespace {

QString esc(const QString &text)
{
    // Escaping comes first so the inserted <br> tags are not escaped themselves. For example, "a &
    // b", newline, "c" becomes a &amp; b<br>c.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// A label of 8 points in bold, its value, an empty line.
QString entry(const QString &label, const QString &value)
{
    return QStringLiteral("<p style=\"font-size:8pt\"><b>") + esc(label) + QStringLiteral("</b> ") + esc(value)
        + QStringLiteral("<br></p>");
}

QString section(const QString &title)
{
    return QStringLiteral("<p style=\"font-size:10pt\"><b>") + esc(title) + QStringLiteral("</b></p>");
}

} // namespace

QString projectPrintHtml(const TProjectSettings &p)
{
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<p style=\"font-size:12pt\"><b>Angaben zur Suchmaschineneintragung ")
        + esc(fieldText(p.ProjectName)) + QStringLiteral("</b></p>");

    html += section(QStringLiteral("Persönliche Angaben"));
    // The password is printed as one asterisk per character, so only its length appears.
    const QString password(fieldText(p.Password).size(), QLatin1Char('*'));
    const QList<QPair<QString, QString>> personal = {
        {QStringLiteral("Firma:"), fieldText(p.Firma)},
        {QStringLiteral("Anrede"), fieldText(p.Anrede)},
        {QStringLiteral("Vorname:"), fieldText(p.Vorname)},
        {QStringLiteral("Name:"), fieldText(p.Nachname)},
        {QStringLiteral("Straße:"), fieldText(p.Strasse)},
        {QStringLiteral("PLZ:"), fieldText(p.PLZ)},
        {QStringLiteral("Ort:"), fieldText(p.Ort)},
        {QStringLiteral("Bundesland:"), fieldText(p.Bundesland)},
        {QStringLiteral("Land:"), fieldText(p.Land)},
        {QStringLiteral("Fax-Nummer:"), fieldText(p.FAXNum)},
        {QStringLiteral("Landesvorwahl:"), fieldText(p.VorwahlInternational)},
        {QStringLiteral("Ortsvorwahl:"), fieldText(p.VorwahlNational)},
        {QStringLiteral("Telefonnummer:"), fieldText(p.Telefonnummer)},
        {QStringLiteral("Bel. Benutzername:"), fieldText(p.UserName)},
        {QStringLiteral("Bel. Passwort:"), password},
        {QStringLiteral("Sprache des Webangebots:"), fieldText(p.Sprache)},
        {QStringLiteral("E-Mail:"), fieldText(p.EMail)},
    };
    for (const auto &e : personal)
        html += entry(e.first, e.second);

    html += section(QStringLiteral("Angaben zum Webangebot"));
    // Any SiteType other than stCommercial prints as a private site.
    html += entry(QStringLiteral("Typ des Webangebots:"), p.SiteType == stCommercial
                                                             ? QStringLiteral("Kommerzielle Webseite")
                                                             : QStringLiteral("Private Webseite"));
    html += entry(QStringLiteral("Titel des Webangebots:"), fieldText(p.PageTitle));
    html += entry(QStringLiteral("Schlüsselworte:"), fieldText(p.Keywords));
    html += entry(QStringLiteral("Kurzbeschreibung:"), fieldText(p.ShortDescription));
    html += entry(QStringLiteral("Ausführliche Beschreibung:"), fieldText(p.Description));
    QStringList urls;
    for (const TProjectURL &u : p.URLs)
        urls.append(fieldText(u.URL));
    // The leading newline becomes <br> in esc, which puts the first address on the line below the
    // label.
    html += entry(QStringLiteral("Einzutragende URLs:"), QLatin1Char('\n') + urls.join(QLatin1Char('\n')));

    html += section(QStringLiteral("Angaben zur E-Mail Abholung"));
    html += entry(QStringLiteral("POP3 Server:"), p.POP3.HostName);
    html += entry(QStringLiteral("Benutzername:"), p.POP3.Username);
    html += entry(QStringLiteral("Nachrichten werden vom Server gelöscht:"),
                  p.POP3.DeleteMails ? QStringLiteral("ja") : QStringLiteral("nein"));
    html += QStringLiteral("</body></html>");
    return html;
}

TProjectEditChanges applyProjectEdit(TProjectSettings &record, const TProjectSettings &edited)
{
    TProjectEditChanges changes;
    // Both flags are computed before the record is overwritten; afterwards record and edited would
    // compare equal.
    changes.ftpChanged = record.FTP != edited.FTP;
    // The folder counts as changed when either its field bytes or its location (local or FTP)
    // differ.
    changes.folderChanged = fieldBytes(record.WebFolder) != fieldBytes(edited.WebFolder)
        || record.FolderLocation != edited.FolderLocation;

    // kept is a copy taken before the assignment, so its bytes survive the overwrite and can be
    // copied back field by field.
    const TProjectOptionsImage kept = record.image();
    TProjectOptionsImage &image = record.image();
    image = edited.image();
    std::memcpy(image.FileName, kept.FileName, sizeof image.FileName);
    std::memcpy(image.URLsSlot, kept.URLsSlot, sizeof image.URLsSlot);
    std::memcpy(image.EngineDatabaseDate, kept.EngineDatabaseDate, sizeof image.EngineDatabaseDate);
    std::memcpy(image.Reserved1, kept.Reserved1, sizeof image.Reserved1);
    std::memcpy(image.Reserved2, kept.Reserved2, sizeof image.Reserved2);
    // The key lives in the reserved ranges just restored, so record.indexNowKey() now gives the
    // old key. It is replaced only when the dialog's key differs.
    const QString key = edited.indexNowKey();
    if (key != record.indexNowKey())
        record.setIndexNowKey(key);

    // These members lie outside the image and are copied whole. SelectedEngines, ManualEngines and
    // Profiles are not assigned, so they keep the record's values.
    record.URLs = edited.URLs;
    record.FTP = edited.FTP;
    record.FolderLocation = edited.FolderLocation;
    record.POP3 = edited.POP3;
    // This puts a NUL in the last byte of every copied text field and URL.
    TProject::cutTexts(record);
    return changes;
}

} // namespace NewProjectRules
