// Build tool: appends the payload to the Setup program.
//
//   kestro-setup-pack <Setup program without payload> <payload.rcc> <output>
//
// The output is the program, the payload and its trailer (size and SHA-256); it
// checks that the result opens and lists its members.
#include "setup/Payload.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: kestro-setup-pack <program> <payload.rcc> <output>\n");
        return 2;
    }
    QString error;
    if (!TPayload::Append(args[1], args[2], args[3], &error)) {
        std::fprintf(stderr, "kestro-setup-pack: %s\n", qPrintable(error));
        return 1;
    }
    TPayload check;
    if (!check.Open(args[3], &error)) {
        std::fprintf(stderr, "kestro-setup-pack: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s: %s\n", qPrintable(args[3]), qPrintable(check.Names().join(QLatin1String(", "))));
    return 0;
}
