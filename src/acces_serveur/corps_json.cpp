/*
 * Builds a JSON object as bytes in two passes over the members: the first adds up an upper bound
 * and reserves it, the second writes them in the order given. Each text is cut into plain ASCII,
 * escapes and runs of non-ASCII characters encoded together. Every append relies on that reserve,
 * so a new escape or value type must be counted in the bound too.
 */
#include "acces_serveur/corps_json.h"

#include <QChar>
#include <QStringEncoder>

namespace {

constexpr qsizetype octetsMaxParCaractere = 6; // "\u001f"

// The most bytes a text takes once written as a JSON string, quotes included.
qsizetype placeJson(QStringView texte)
{
    // Counted per UTF-16 unit: three units reserve 2 + 6 * 3 = 20 bytes, whatever they hold.
    return 2 + octetsMaxParCaractere * texte.size();
}

char chiffreHexa(uint valeur)
{
    return char(valeur < 10 ? '0' + valeur : 'a' + valeur - 10);
}

bool surrogatSeul(QStringView texte, qsizetype i)
{
    const QChar c = texte[i];
    if (c.isHighSurrogate())
        return i + 1 >= texte.size() || !texte[i + 1].isLowSurrogate();
    return c.isLowSurrogate() && (i == 0 || !texte[i - 1].isHighSurrogate());
}

// Encodes a run of non-ASCII text, surrogate pairs whole, straight into the room the array already
// has: resizing within its capacity never reallocates.
void ajouterUtf8(QByteArray &sortie, QStringView morceau)
{
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype debut = sortie.size();
    // Three bytes is the most one unit needs in UTF-8 (a surrogate pair takes four for its two),
    // below the six reserved, so this temporary size fits; the excess is cut off below.
    sortie.resize(debut + 3 * morceau.size());
    char *fin = utf8.appendToBuffer(sortie.data() + debut, morceau);
    sortie.truncate(fin - sortie.constData());
}

void ajouterEchappement(QByteArray &sortie, char16_t u)
{
    sortie.append('\\');
    switch (u) {
    case u'"': sortie.append('"'); return;
    case u'\\': sortie.append('\\'); return;
    case u'\b': sortie.append('b'); return;
    case u'\f': sortie.append('f'); return;
    case u'\n': sortie.append('n'); return;
    case u'\r': sortie.append('r'); return;
    case u'\t': sortie.append('t'); return;
    default:
        sortie.append('u');
        // Four digits, highest first: 0x1f gives 0, 0, 1, f.
        for (int decalage = 12; decalage >= 0; decalage -= 4)
            sortie.append(chiffreHexa((u >> decalage) & 0xf));
    }
}

// Appends a JSON string into room reserved beforehand: the array never reallocates, so no partial
// copy is left behind.
void ecrireTexteJson(QByteArray &sortie, QStringView texte)
{
    sortie.append('"');
    qsizetype i = 0;
    while (i < texte.size()) {
        const char16_t u = texte[i].unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\')
                sortie.append(char(u));
            else
                ajouterEchappement(sortie, u);
            ++i;
        } else if (surrogatSeul(texte, i)) {
            ajouterEchappement(sortie, u);
            ++i;
        } else {
            qsizetype fin = i + 1;
            // Both halves of a valid pair pass this test, so a run never ends between them; it
            // stops at ASCII or at a lone surrogate, which the next turn of the outer loop
            // handles.
            while (fin < texte.size() && texte[fin].unicode() >= 0x80 && !surrogatSeul(texte, fin))
                ++fin;
            ajouterUtf8(sortie, texte.sliced(i, fin - i));
            i = fin;
        }
    }
    sortie.append('"');
}

} // namespace

QByteArray objetOrdonne(std::initializer_list<std::pair<QStringView, ValeurCorps>> membres)
{
    qsizetype place = 2;
    for (const auto &[cle, valeur] : membres) {
        const auto *texte = std::get_if<QStringView>(&valeur);
        // The 2 covers the colon and a comma, the 5 the word "false". A one-letter key with a flag
        // adds 8 + 2 + 5 = 15.
        place += placeJson(cle) + 2 + (texte ? placeJson(*texte) : qsizetype(5));
    }
    QByteArray sortie;
    sortie.reserve(place);
    sortie.append('{');
    for (const auto &[cle, valeur] : membres) {
        // A size of 1 means only the brace is there, so the first member gets no comma.
        if (sortie.size() > 1)
            sortie.append(',');
        ecrireTexteJson(sortie, cle);
        sortie.append(':');
        if (const auto *texte = std::get_if<QStringView>(&valeur))
            ecrireTexteJson(sortie, *texte);
        else
            sortie.append(std::get<bool>(valeur) ? QByteArrayView("true") : QByteArrayView("false"));
    }
    sortie.append('}');
    return sortie;
}
