// bmbuild: makes or refreshes bmdat.tlm from the content sources.
#include "datastore/contentcheck.h"
#include "datastore/settings.h"
#include "mapgen/mdlmap.h"
#include "tools/contentbuild.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Builds the Brindlemoor data file from its content sources."));
    p.addHelpOption();
    p.addOption({QStringLiteral("content"), QStringLiteral("Folder of content sources."), QStringLiteral("dir")});
    p.addOption({QStringLiteral("out"), QStringLiteral("Data file to write."), QStringLiteral("file")});
    p.addOption({QStringLiteral("when-lacking"),
                 QStringLiteral("Write the content only when the file lacks it (missing, empty, damaged or short of rows).")});
    p.process(app);
    if (!p.isSet(QStringLiteral("content")) || !p.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "usage: bmbuild --content DIR --out FILE [--when-lacking]\n");
        return 2;
    }
    const QString out = p.value(QStringLiteral("out"));
    try {
        // The content is held to what the game asks of it as it starts, and
        // what of the sources cannot be read is told with the check's faults.
        const auto outcome = contentbuild::Build(
            contentbuild::ReadSources(p.value(QStringLiteral("content"))), out, dbsettings::DatabasePassword(),
            p.isSet(QStringLiteral("when-lacking")) ? contentbuild::When::Lacking : contentbuild::When::Always,
            contentcheck::GameNeeds(mdlMap::NeededContent()));
        if (!outcome.setAside.isEmpty())
            std::printf("bmbuild: %s could not be read; it is kept as %s\n", qPrintable(out),
                        qPrintable(outcome.setAside));
        if (outcome.written)
            std::printf("bmbuild: %d content rows written to %s\n", outcome.rows, qPrintable(out));
        return 0;
    } catch (const BMError& e) {
        // Every fault of the content on a line of its own.
        for (const QString& line : e.Description().split(QLatin1Char('\n')))
            std::fprintf(stderr, "bmbuild: %s\n", qPrintable(line));
        return 1;
    }
}
