// SPDX-License-Identifier: MIT
#include "Fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace tivor::windowing {

namespace {

// fontconfig does not scan Wine's font folder, so its faces are loaded by hand.
const char* const kFontFolders[] = {"/usr/share/wine/fonts"};
// Only the MS Sans Serif strikes: Wine's Tahoma draws no bold and sets "/" far too wide
// ("https:/ / …"), where fontconfig's own stand-in for Tahoma is sound.
const char* const kFontFiles[] = {"ms_sans_serif.ttf"};

bool BitmapStrikesFit() { return qFuzzyCompare(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0, 1.0); }

QStringList FamiliesFor(const QString& face) {
#ifdef Q_OS_WIN
    // The classic faces are Windows' own: asked for by name, with no look-alikes.
    if (face == QLatin1String("MS Sans Serif") && !BitmapStrikesFit())
        return {QStringLiteral("Microsoft Sans Serif")};
    return {face};
#endif
    if (face == QLatin1String("Arial"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")};
    if (face == QLatin1String("Arial Black"))
        return {QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"),
                QStringLiteral("DejaVu Sans")};
    if (face == QLatin1String("Tahoma"))
        return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                QStringLiteral("Liberation Sans")};
    // MS Sans Serif and anything unknown. Its bitmap strikes are drawn for 96 dpi: scaled,
    // they land between strikes and show gaps between letters, so another scale takes the
    // scalable face of the same metrics.
    if (!BitmapStrikesFit())
        return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

}  // namespace

void LoadFonts() {
#ifdef Q_OS_WIN
    return;  // Windows has the faces
#endif
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    for (const char* folder : kFontFolders) {
        const QDir dir(QString::fromLatin1(folder));
        for (const char* file : kFontFiles) {
            const QString path = dir.filePath(QString::fromLatin1(file));
            if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
        }
    }
}

QFont ClassicFont(const QString& face, qreal points, bool bold) {
    QFont font;
    font.setFamilies(FamiliesFor(face));
    font.setPointSizeF(points);
    // Arial Black has no free twin: the heaviest weight of the nearest sans stands in.
    font.setWeight(face == QLatin1String("Arial Black") ? QFont::Black
                   : bold                               ? QFont::Bold
                                                        : QFont::Normal);
    return font;
}

}  // namespace tivor::windowing
