#pragma once

#include <QString>

class FtpClient;

// An ftp:// argument split into the connection and the remote path.
struct FtpTarget
{
    QString host;
    int port = 21;
    QString user;
    QString path;
};

// ftp://user@host:port/path; the password is never taken from the address.
// A file must name one; a folder may be empty (the login folder) or end in '/'.
bool parseFtpUrl(const QString &arg, FtpTarget *t, QString *error, bool folder = false);

// Host, port, user, passive flag and the password from VELMARA_FTP_PASSWORD.
void configureFtpClient(FtpClient &client, const FtpTarget &t, bool active);
