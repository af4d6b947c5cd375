// SPDX-License-Identifier: MIT
#include "Transfer.h"

#include "Reader.h"
#include "Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tivor::exchange {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

QString Named(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

ImportPlan ReadImport(const QString& path) {
    ImportPlan plan;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plan.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return plan;
    }
    ReadResult read = ReadRecords(file.readAll(), FormatFor(path));
    if (!read.ok()) {
        plan.error = QStringLiteral("%1, %2").arg(Named(path), read.message());
        return plan;
    }
    plan.skipped = read.skipped;
    plan.entries.reserve(read.records.size());
    for (Record& r : read.records)
        plan.entries.push_back({std::move(r.word), std::move(r.meaning)});
    return plan;
}

Outcome Import(store::Dictionary& dictionary, const ImportPlan& plan, const Progress& progress) {
    Outcome outcome;
    const std::size_t total = plan.entries.size();
    const store::DbError e = dictionary.InsertAll(
        plan.entries, [&](std::size_t done) { return !progress || progress(done, total); },
        &outcome.cancelled, &outcome.addedIds);
    if (e) outcome.error = e.text();
    outcome.changedElsewhere = e.changedElsewhere();
    if (outcome.ok()) outcome.count = total;
    return outcome;
}

Outcome ExportTo(store::Dictionary& dictionary, const QString& path, const Progress& progress) {
    Outcome outcome;
    store::Listing all;
    if (const store::DbError e = dictionary.Search(QString(), &all)) {
        outcome.error = e.text();
        return outcome;
    }
    const std::size_t total = all.size();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return outcome;
    }
    Writer writer(FormatFor(path));
    bool writeFailed = false;
    const store::DbError e =
        dictionary.ForEachEntry([&](QByteArrayView word, QByteArrayView meaning) {
            writer.Add(word, meaning);
            ++outcome.count;
            if (writer.buffer().size() >= kFlushBytes) {
                writeFailed = file.write(writer.buffer()) != writer.buffer().size();
                writer.buffer().clear();
                if (writeFailed) return false;
            }
            if (outcome.count % 2000 == 0 && progress && !progress(outcome.count, total)) {
                outcome.cancelled = true;
                return false;
            }
            return true;
        });
    if (!e && !writeFailed && !outcome.cancelled)
        writeFailed = file.write(writer.buffer()) != writer.buffer().size();
    if (e || writeFailed || outcome.cancelled) {
        file.cancelWriting();
        if (e)
            outcome.error = e.text();
        else if (writeFailed)
            outcome.error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        outcome.count = 0;
        return outcome;
    }
    if (!file.commit())
        outcome.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return outcome;
}

}  // namespace tivor::exchange
