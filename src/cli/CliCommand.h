#pragma once

#include <QStringList>

#include <functional>

// A command of velmara-cli. Each command file registers itself with one
// static CliRegistrar, so adding a command touches no shared file.
struct CliCommand
{
    QString name;  // first word on the command line
    QString usage; // one or more usage lines
    std::function<int(const QStringList &args)> run; // args after the name
    // Instead of run, for a command that makes its own application object:
    // called with the whole command line before any exists.
    std::function<int(int argc, char **argv)> runBare = nullptr;
};

class CliRegistrar
{
public:
    explicit CliRegistrar(CliCommand command);
};

const QList<CliCommand> &cliCommands();

// Exit codes shared by all commands.
enum CliExit : int {
    cliOk = 0,
    cliFailed = 1,   // the work ran but something failed
    cliBadInput = 2, // bad usage or unreadable input
};

// Output helpers: stdout and stderr in UTF-8.
void cliOut(const QString &line);
void cliOutRaw(const QByteArray &bytes);
void cliErr(const QString &line);
