#pragma once

#include <QString>

// A mailbox for fetching the engines' confirmation mails: the program-wide
// defaults in the settings and each project's own values. There is no
// password: it is asked for on every retrieval.
struct TPOP3Settings
{
    QString HostName;
    QString Port; // decimal text
    QString Username;
    bool DeleteMails = false;
};
