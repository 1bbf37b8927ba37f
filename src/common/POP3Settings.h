#pragma once

#include <QString>

// The settings for fetching mail from a POP3 mailbox: the program-wide
// defaults and each project's own.
struct TPOP3Settings
{
    QString HostName;
    QString Port = QStringLiteral("110");
    QString Username;
    bool DeleteMails = true;
};
