// SPDX-License-Identifier: MIT
// tivor-makedb: makes a Tivor.mdb (empty, or from a file of words: CSV or tab-separated text,
// a TBX glossary, a StarDict or dictd dictionary), or writes one out in any of those but
// dictd; nothing is ever overwritten.
#include "Access.h"
#include "Dictd.h"
#include "Dictionary.h"
#include "Reader.h"
#include "Transfer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QUuid>

namespace {

// Messages and summaries share this one stream on stderr, made at the first call. QTextStream
// buffers, so text may reach stderr only when the static is destroyed at a normal exit.
QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// Only prints the refusal; main picks the exit code itself, since --if-missing turns the same
// situation into success.
bool Refuse(const QString& output) {
    Err() << output << ": already exists; a file is never overwritten\n";
    return true;
}

// Built aside and moved into place, so a half-made file never carries the name. The
// name aside is new (no file ever had it), so removing it on failure removes only our own.
int Make(const QString& output, const std::vector<tivor::store::NewEntry>& entries) {
    // For NEW.mdb this gives NEW.mdb.<uuid>.partial, in the same folder as the output, so the move
    // at the end is a rename within one folder and not a copy from elsewhere.
    const QString partial =
        output +
        QStringLiteral(".%1.partial").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The error converts to true when something went wrong, so the body is the failure path;
    // whatever was written under the name aside is removed there.
    if (tivor::store::DbError e = tivor::store::CreateDictionary(partial, entries)) {
        Err() << partial << ": " << e.Text() << '\n';
        QFile::remove(partial);
        return 1;
    }
    // main looked for the output before the words were read, and one may have appeared since.
    // QFile::rename fails when the target exists, so that file stays as it is and only the partial
    // one is removed.
    if (!QFile::rename(partial, output)) {
        Err() << output << ": cannot move the new dictionary into place\n";
        QFile::remove(partial);
        return 1;
    }
    Err() << output << ": " << entries.size() << " words\n";
    return 0;
}

// The entries of a file of words, read by its name's ending; false, having said why, when it
// cannot be read. A TBX file of more than two languages is read in the two --languages names.
bool ReadWords(const QString& input, bool keepColumns, const QString& languages,
               std::vector<tivor::store::NewEntry>* entries) {
    // Lives in this function because ReadImport gets a pointer to it, which has to stay valid
    // through that call.
    tivor::exchange::TbxLanguages pair;
    const QStringList two = languages.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "id, de" becomes the pair id and de, the words' language first. With any other number of
    // names the pair is not filled and ReadImport gets null, just as when --languages is absent.
    if (two.size() == 2) pair = {two[0].trimmed(), two[1].trimmed()};
    tivor::exchange::ImportPlan plan = tivor::exchange::ReadImport(
        input, tivor::exchange::Encoding::Utf8, two.size() == 2 ? &pair : nullptr);
    if (!plan.error.isEmpty()) {
        Err() << plan.error << '\n';
        // Only this kind of failure can be cured by the user's choice, so the hint offers the
        // file's first two languages as a ready example; value() gives an empty string where the
        // list is shorter.
        if (plan.chooseLanguages)
            Err() << "name the two with --languages WORD,MEANING (for example --languages "
                  << plan.languages.value(0) << ',' << plan.languages.value(1) << ")\n";
        return false;
    }
    // Rows without a word are reported but are no failure: the rest still goes into the
    // dictionary.
    if (plan.skipped) Err() << plan.skipped << " rows without a word left out\n";
    // Must come before the note below: this call is handed plan.notes, and both the note and its
    // ending (whether to suggest --keep-columns) are taken from there.
    if (keepColumns) tivor::exchange::KeepFurtherColumns(plan.entries, plan.notes);
    if (const QString note = tivor::exchange::ColumnsNote(plan.notes); !note.isEmpty())
        Err() << note << (plan.notes.kept ? "\n" : " (--keep-columns keeps them)\n");
    for (const QString& left : plan.leftOut) Err() << "left out: " << left << '\n';
    *entries = std::move(plan.entries);
    return true;
}

// Neither checks for an existing output nor chooses a format: main has done the first, and
// ExportTo is given just the output's name for the second. The count printed is the one ExportTo
// reports.
int Export(const QString& dictionary, const QString& output) {
    tivor::store::DbError e;
    auto dict = tivor::store::Dictionary::OpenDictionary(dictionary, &e);
    if (!dict) {
        Err() << dictionary << ": " << e.Text() << '\n';
        return 1;
    }
    const tivor::exchange::Outcome outcome = tivor::exchange::ExportTo(*dict, output, {});
    if (!outcome.Ok()) {
        Err() << outcome.error << '\n';
        return 1;
    }
    Err() << output << ": " << outcome.count << " words\n";
    return 0;
}

// Bypasses Make: ConvertAccess is given the output's name and writes the new dictionary itself.
int FromAccess(const QString& access, const QString& output) {
    tivor::exchange::AccessReader reader;
    // The reader is looked for beside this program, not along the PATH, so the two have to be
    // installed in one folder. applicationDirPath needs the QCoreApplication main has made.
    reader.program = QCoreApplication::applicationDirPath() +
                     QStringLiteral("/tivor-access-reader") + QStringLiteral(TIVOR_EXE_SUFFIX);
    const tivor::exchange::Conversion done = tivor::exchange::ConvertAccess(reader, access, output);
    if (!done.outcome.error.isEmpty()) {
        Err() << done.outcome.error << '\n';
        return 1;
    }
    Err() << output << ": " << done.outcome.count << " words came over from " << access << '\n';
    // Characters that could not be read do not make the conversion fail: the note is printed and
    // the exit code stays 0.
    if (const QString note = tivor::exchange::UnreadableNote(done.unreadable); !note.isEmpty())
        Err() << note << '\n';
    return 0;
}

}  // namespace

// Exit codes: 0 when the file was made, or was there already and --if-missing was given; 1 when
// something failed or the output exists; 2 when there is not exactly one positional argument.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a Tivor dictionary file, or writes one out.\n"
        "  tivor-makedb [--dict file.dict.dz] [--if-missing] NEW.mdb\n"
        "  tivor-makedb --import IN [--keep-columns] [--languages W,M] NEW.mdb\n"
        "  tivor-makedb --export DICT.mdb OUT\n"
        "  tivor-makedb --from-csv IN.csv|IN.tsv [--keep-columns] NEW.mdb\n"
        "  tivor-makedb --to-csv DICT.mdb OUT.csv|OUT.tsv\n"
        "  tivor-makedb --from-access OLD.mdb NEW.mdb\n"
        "IN and OUT by their endings: .csv, .tsv, .txt, .tbx (TBX), .ifo (StarDict); "
        "IN also .index (dictd)."));
    parser.addHelpOption();
    const QCommandLineOption dictOption(QStringLiteral("dict"),
                                        QStringLiteral("dictd dictionary (.dict or .dict.dz)"),
                                        QStringLiteral("file"));
    const QCommandLineOption fromCsv(QStringLiteral("from-csv"),
                                     QStringLiteral("CSV or tab-separated file (.tsv, .txt)"),
                                     QStringLiteral("file"));
    const QCommandLineOption toCsv(QStringLiteral("to-csv"),
                                   QStringLiteral("dictionary to write out as CSV or TSV"),
                                   QStringLiteral("dictionary"));
    const QCommandLineOption fromAccess(
        QStringLiteral("from-access"),
        QStringLiteral("Access (Jet) Tivor.mdb of the Windows program"), QStringLiteral("file"));
    // Passed to ReadWords for --dict, --from-csv and --import alike.
    const QCommandLineOption keepColumns(
        QStringLiteral("keep-columns"),
        QStringLiteral("with --from-csv: columns past the second join the meaning, each on a line "
                       "under its name"));
    const QCommandLineOption importOption(
        QStringLiteral("import"),
        QStringLiteral("file of words: .csv, .tsv, .txt, .tbx, .index (dictd), .ifo (StarDict)"),
        QStringLiteral("file"));
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("dictionary to write out as .csv, .tsv, .tbx or .ifo (StarDict)"),
        QStringLiteral("dictionary"));
    const QCommandLineOption languagesOption(
        QStringLiteral("languages"),
        QStringLiteral("with --import of a TBX file: the languages of the words and of the "
                       "meanings, as xml:lang names them (en,id)"),
        QStringLiteral("word,meaning"));
    const QCommandLineOption ifMissing(QStringLiteral("if-missing"),
                                       QStringLiteral("do nothing when the output exists"));
    parser.addOptions({dictOption, importOption, exportOption, languagesOption, fromCsv, toCsv,
                       fromAccess, keepColumns, ifMissing});
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("file to make"));
    parser.process(app);
    // process() has already ended the program for --help or an unknown option, and showHelp ends
    // it here, so first() below has an argument to return.
    if (parser.positionalArguments().size() != 1) parser.showHelp(2);
    const QString output = parser.positionalArguments().first();

    // Comes before any option is acted on, so it guards exports and Access conversions as much as
    // new dictionaries, and an output that exists costs no reading of the input.
    if (QFile::exists(output)) {
        if (parser.isSet(ifMissing)) return 0;
        Refuse(output);
        return 1;
    }
    // The first of these three that is set decides, and the options naming a file of words are
    // then not looked at.
    if (parser.isSet(toCsv)) return Export(parser.value(toCsv), output);
    if (parser.isSet(exportOption)) return Export(parser.value(exportOption), output);
    if (parser.isSet(fromAccess)) return FromAccess(parser.value(fromAccess), output);

    // Stays empty when no file of words is named, and Make then writes a dictionary without words.
    std::vector<tivor::store::NewEntry> entries;
    const bool keep = parser.isSet(keepColumns);
    const QString languages = parser.value(languagesOption);
    // ReadWords replaces the entries and does not add to them, so if several of these three
    // options are given, each file is read but the last one's words are what Make gets: --import
    // before --from-csv before --dict.
    if (parser.isSet(dictOption) && !ReadWords(parser.value(dictOption), keep, languages, &entries))
        return 1;
    if (parser.isSet(fromCsv) && !ReadWords(parser.value(fromCsv), keep, languages, &entries))
        return 1;
    if (parser.isSet(importOption) &&
        !ReadWords(parser.value(importOption), keep, languages, &entries))
        return 1;
    return Make(output, entries);
}
