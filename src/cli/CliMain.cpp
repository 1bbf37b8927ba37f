/*
 * Entry point and shared plumbing of velmara-cli. Static CliRegistrar objects fill the command
 * list before main runs. main first gives commands with runBare the raw command line before any
 * QCoreApplication exists; otherwise it builds the application, sets the organisation and
 * application names, routes message boxes to stderr, handles help and version, and runs the
 * command named by the first argument with the rest. The output helpers write UTF-8 through stdio.
 */
#include "cli/CliCommand.h"

#include "common/TypeDef.h"
#include "common/WMsgBox.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QList<CliCommand> &registry()
{
    // A function-local static is built on first use, so registrars in other files find it ready
    // whatever their order of static initialisation.
    static QList<CliCommand> commands;
    return commands;
}

void printUsage()
{
    cliErr(QStringLiteral("usage: velmara-cli COMMAND ... | --version"));
    for (const CliCommand &c : registry())
        cliErr(QStringLiteral("  ") + c.usage);
}

} // namespace

CliRegistrar::CliRegistrar(CliCommand command)
{
    registry().append(std::move(command));
}

const QList<CliCommand> &cliCommands()
{
    return registry();
}

void cliOut(const QString &line)
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    // Flushed on every call so stdout output is complete even when the process ends abruptly or
    // interleaves with stderr.
    std::fflush(stdout);
}

void cliOutRaw(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void cliErr(const QString &line)
{
    const QByteArray b = line.toUtf8() + '\n';
    // No flush: standard C does not fully buffer stderr.
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

int main(int argc, char *argv[])
{
    if (argc > 1) {
        for (const CliCommand &c : registry()) {
            // Matched against the raw first argument; such a command gets the whole argv and
            // creates its own application object.
            if (c.runBare && c.name == QString::fromLocal8Bit(argv[1]))
                return c.runBare(argc, argv);
        }
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmara"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmara"));
    // Boxes that the core would show go to stderr, answered with their first button.
    setMsgBoxPresenter([](const TMsgBoxRequest &r) {
        cliErr(r.caption + QStringLiteral(": ") + r.text);
        // Returns at once, so no box ever waits for keyboard input.
        return defaultButtonOf(r.buttons);
    });

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printUsage();
        // No arguments is a usage error (exit 2); an explicit --help or -h succeeds.
        return args.isEmpty() ? cliBadInput : cliOk;
    }
    if (args.first() == QLatin1String("--version")) {
        cliOut(QStringLiteral("velmara-cli ") + QLatin1String(kProgramVersion));
        return cliOk;
    }
    const QString name = args.takeFirst();
    for (const CliCommand &c : registry()) {
        // The first registered command with this name wins.
        if (c.name == name)
            return c.run(args);
    }
    cliErr(QStringLiteral("velmara-cli: unknown command '%1'").arg(name));
    printUsage();
    return cliBadInput;
}
