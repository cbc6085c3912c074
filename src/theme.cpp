/*
 * Registers the embedded icon font, maps the design's text families to substitutes where they are
 * missing, and builds icon fonts from the family name kept in familleIcones.
 */
#include "theme.h"

#include <QFontDatabase>

namespace {
QString familleIcones;
}

void chargerPolices()
{
    // The family name doubles as the done flag; a failed load stores the fallback name, so later
    // calls stop here too.
    if (!familleIcones.isEmpty())
        return;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/polices/MaterialIcons-Regular.ttf"));
    const QStringList familles = QFontDatabase::applicationFontFamilies(id);
    familleIcones = familles.isEmpty() ? QStringLiteral("Material Icons") : familles.first();
    // The design names Windows families; elsewhere pick the DejaVu equivalents on purpose.
    const struct { const char *voulue; const char *remplacante; } substitutions[] = {
        {"Segoe UI", "DejaVu Sans"}, {"Georgia", "DejaVu Serif"}, {"Consolas", "DejaVu Sans Mono"}};
    for (const auto &s : substitutions) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(s.voulue)))
            QFont::insertSubstitution(QString::fromLatin1(s.voulue), QString::fromLatin1(s.remplacante));
    }
}

QFont policeIcones(qreal taillePixels)
{
    chargerPolices();
    QFont police(familleIcones);
    police.setPixelSize(qRound(taillePixels));
    police.setStyleStrategy(QFont::PreferAntialias);
    return police;
}
