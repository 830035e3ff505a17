// bmbuild: makes or refreshes bmdat.tlm from the content sources.
#include "datastore/settings.h"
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
    p.process(app);
    if (!p.isSet(QStringLiteral("content")) || !p.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "usage: bmbuild --content DIR --out FILE\n");
        return 2;
    }
    try {
        const int rows = contentbuild::BuildDataFile(p.value(QStringLiteral("content")), p.value(QStringLiteral("out")),
                                                     dbsettings::DatabasePassword());
        std::printf("bmbuild: %d content rows written to %s\n", rows, qPrintable(p.value(QStringLiteral("out"))));
        return 0;
    } catch (const BMError& e) {
        std::fprintf(stderr, "bmbuild: %s\n", qPrintable(e.Description()));
        return 1;
    }
}
