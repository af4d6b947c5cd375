// SPDX-License-Identifier: MIT
// tivor-makedb: makes a Tivor.mdb, empty or from a dictd dictionary.
#include "DictdReader.h"
#include "Dictionary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a Tivor dictionary file."));
    parser.addHelpOption();
    const QCommandLineOption dictOption(QStringLiteral("dict"),
                                        QStringLiteral("dictd dictionary (.dict or .dict.dz)"),
                                        QStringLiteral("file"));
    const QCommandLineOption ifMissing(QStringLiteral("if-missing"),
                                       QStringLiteral("do nothing when the output exists"));
    parser.addOption(dictOption);
    parser.addOption(ifMissing);
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("Tivor.mdb to make"));
    parser.process(app);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);
    const QString output = parser.positionalArguments().first();

    if (QFile::exists(output)) {
        if (parser.isSet(ifMissing)) return 0;
        err << output << ": already exists; a dictionary is never overwritten\n";
        return 1;
    }
    std::vector<tivor::store::NewEntry> entries;
    if (parser.isSet(dictOption)) {
        QString error;
        if (!tivor::tools::ReadDictd(parser.value(dictOption), &entries, &error)) {
            err << error << '\n';
            return 1;
        }
    }
    // Built aside and moved into place, so a half-made file never carries the name.
    const QString partial = output + QStringLiteral(".partial");
    QFile::remove(partial);
    if (tivor::store::DbError e = tivor::store::CreateDictionary(partial, entries)) {
        err << partial << ": " << e.text() << '\n';
        QFile::remove(partial);
        return 1;
    }
    if (!QFile::rename(partial, output)) {
        err << output << ": cannot move the new dictionary into place\n";
        QFile::remove(partial);
        return 1;
    }
    err << output << ": " << entries.size() << " words\n";
    return 0;
}
